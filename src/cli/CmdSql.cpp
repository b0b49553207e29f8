// orvo sql: runs one statement of the MS Access dialect on an SQLite file or a
// database on a PostgreSQL server (postgresql://...),
// as the alteration engine runs it, and prints the rows of a query.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"
#include "dialect/TargetDatabase.h"
#include "dialect/SqliteSchema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace orvo::cli {

namespace {

// Statements that may return rows; everything else runs as the engine runs
// its statements (schema changes included).
bool returnsRows(const QString &statement)
{
    static const QRegularExpression first(QStringLiteral(R"(^[^A-Za-z]*([A-Za-z]+))"));
    const QString word = first.match(statement).captured(1).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH") || word == QLatin1String("PRAGMA")
        || word == QLatin1String("VALUES") || word == QLatin1String("EXPLAIN");
}

// One value of a printed row: tabs, line breaks and backslashes written as
// \t, \n, \r and \\ so that each row stays one line; NULL as nothing.
QString cell(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("x'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    QString text = value.toString();
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

} // namespace

int runSql(const QStringList &args)
{
    QCommandLineParser parser;
    parseArguments(parser, args, 2, 2);
    const QString statement = parser.positionalArguments().at(1);

    db::TargetDatabase file(parser.positionalArguments().at(0), db::SqliteFile::ReadWrite);
    if (!returnsRows(statement)) {
        db::executeAccessStatement(file.db(), statement);
        return ExitOk;
    }
    QSqlQuery q(file.db());
    q.setForwardOnly(true);
    if (!q.exec(db::translateAccessQuery(file.db(), statement)))
        throw db::EngineError(db::sqlite::engineMessage(q.lastError()));
    const QSqlRecord record = q.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    if (!names.isEmpty())
        out(names.join(QLatin1Char('\t')) + QLatin1Char('\n'));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < record.count(); ++i)
            values << cell(q.value(i));
        out(values.join(QLatin1Char('\t')) + QLatin1Char('\n'));
    }
    if (q.lastError().isValid())
        throw db::EngineError(db::sqlite::engineMessage(q.lastError()));
    return ExitOk;
}

} // namespace orvo::cli
