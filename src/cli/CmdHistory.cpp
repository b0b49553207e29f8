// orvo history: the alterations applied to a target database, as its
// history table (OrvoDataBaseHistory) keeps them: one line per alteration
// per run, with the statements issued and the errors met under it.

#include "alter/AlterationHistory.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "db/FieldTypes.h"
#include "dialect/TargetDatabase.h"

namespace orvo::cli {

namespace {

// Lines ended by carriage returns, each with its prefix.
QString indented(const QString &lines, const QString &prefix)
{
    QString text;
    for (const QString &line : lines.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        text += prefix + QString(line).replace(QLatin1Char('\n'), QLatin1Char('\n') + prefix) + QLatin1Char('\n');
    return text;
}

} // namespace

int runHistory(const QStringList &args)
{
    QCommandLineParser parser;
    parseArguments(parser, args, 1, 1);
    const QString path = parser.positionalArguments().at(0);
    db::TargetDatabase file(path, db::SqliteFile::ReadOnly);
    AlterationHistory history(file.db());
    if (!history.existe()) {
        out(QStringLiteral("%1: no alteration history (no table %2)\n").arg(path, AlterationHistory::Tabela));
        return ExitOk;
    }
    const QList<AlteracaoNoHistorico> entries = history.todas();
    if (entries.isEmpty())
        out(QStringLiteral("%1: no alteration recorded\n").arg(path));
    for (const AlteracaoNoHistorico &e : entries) {
        out(QStringList{db::dateTimeText(e.quando), e.catalogo, QString::number(e.indice), e.tabela, e.alteracao,
                        QString::number(e.codAcao), e.alterado ? QStringLiteral("ok") : QStringLiteral("FAILED")}
                .join(QLatin1Char('\t'))
            + QLatin1Char('\n'));
        out(indented(e.sql, QStringLiteral("  ")) + indented(e.erro, QStringLiteral("  ! ")));
    }
    return ExitOk;
}

} // namespace orvo::cli
