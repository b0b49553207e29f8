/*
 * Builds the indented text that the alter and install commands print after a run: a rehearsed
 * alteration followed by its statements, and for each company its outcome and, in a rehearsal, its
 * schema differences.
 */
#include "cli/RunOutput.h"

namespace orvo::cli {

QString rehearsedAlteration(const AlteracaoResultado &r, const QString &indent)
{
    QString text = textoDoResultado(r, indent);
    // Statements in r.sql are separated by carriage returns, and empty pieces are dropped; line
    // breaks inside a statement become spaces, so "CREATE TABLE t\n(a)" prints as "  > CREATE
    // TABLE t (a)".
    for (const QString &statement : r.sql.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        text += indent + QStringLiteral("  > ") + QString(statement).replace(QLatin1Char('\n'), QLatin1Char(' '))
            + QLatin1Char('\n');
    return text;
}

QString companiesText(const RunReport &report, const QString &indent)
{
    QString text;
    for (const PassagemDaEmpresa &p : report.passagens) {
        const QString name = p.empresa.isEmpty() ? p.banco : p.empresa;
        // Only companies that are Restaurada or SemCopia get a line here.
        if (p.situacao == PassagemDaEmpresa::Restaurada || p.situacao == PassagemDaEmpresa::SemCopia)
            text +=
                indent + QStringLiteral("company %1: %2 (%3)\n").arg(name, situacaoText(p, report.ensaio), p.mensagem);
        if (!report.ensaio)
            continue;
        text += indent
            + QStringLiteral("schema differences in %1:%2\n")
                  .arg(name, p.diferencas.isEmpty() ? QStringLiteral(" none") : QString());
        for (const SchemaDifference &d : p.diferencas) {
            // A new value alone or an old value alone prints by itself; when both are present they
            // print as "old -> new".
            const QString what = d.antes.isEmpty() ? d.depois
                : d.depois.isEmpty()               ? d.antes
                                                   : d.antes + QStringLiteral(" -> ") + d.depois;
            text += indent + QStringLiteral("  ")
                + QStringList{d.tabela, kindText(d.kind), d.nome, changeText(d.change), what}.join(QLatin1Char('\t'))
                + QLatin1Char('\n');
        }
    }
    return text;
}

} // namespace orvo::cli
