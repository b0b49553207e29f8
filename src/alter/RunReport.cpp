/*
 * Renders a RunReport in two forms with the same content. runReportHtml builds a self-contained
 * page: an embedded style, a summary table, the package's files, then for each company its
 * outcome, its alterations and its schema differences. runReportJson builds an indented JSON
 * document. writeRunReport writes both, placing the JSON at the name runReportJsonFile derives
 * from the HTML file. Statements and errors arrive as memos with carriage-return line ends, and
 * linesOf splits them in the same way for both outputs, so the two agree line for line.
 */
#include "alter/RunReport.h"

#include "ui/OrvoError.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace orvo {

namespace {

// Every text taken from the report passes through here before it enters the page, so a table name
// or an error containing "<" or "&" cannot break the markup.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// A memo's lines (ended by carriage returns) as separate lines.
QStringList linesOf(const QString &memo)
{
    // Splits only on '\r', so a "\r\n" pair leaves a '\n' at the start of the next part, which
    // trimming removes. Example: "a\r\r\n b\r" splits into "a" and "\n b", giving ["a", "b"].
    QStringList lines;
    for (const QString &line : memo.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        lines << line.trimmed();
    // A line made only of blanks is empty after trimming and is dropped here, so neither output
    // shows empty lines.
    lines.removeAll(QString());
    return lines;
}

QString stamp(const QDateTime &when)
{
    // One fixed format for both outputs, so the HTML and the JSON show the same start time, and
    // the JSON value sorts as text in time order.
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Embedded in the page's <style> element, so the HTML file needs nothing beside it. td.ok and
// td.falha colour the result cell through the class written with each alteration's row.
const char *kStyle = R"(body{font-family:"DejaVu Sans",Arial,sans-serif;font-size:10pt;margin:16px;color:#222}
h1{font-size:15pt;margin:0 0 4px 0}h2{font-size:12pt;margin:18px 0 4px 0;border-bottom:1px solid #888}
h3{font-size:10pt;margin:10px 0 4px 0}
table{border-collapse:collapse;margin:4px 0 8px 0}th,td{border:1px solid #aaa;padding:3px 6px;text-align:left;vertical-align:top}
th{background:#e4e8ee}td.ok{background:#dff0d8}td.falha{background:#f6d5d5}
pre{margin:0;font-family:"DejaVu Sans Mono",monospace;font-size:9pt;white-space:pre-wrap}
p.nota{color:#555}span.ok{color:#2a6a2a;font-weight:bold}span.falha{color:#a02020;font-weight:bold})";

} // namespace

// A rehearsal changes the wording only for the two outcomes of a pass that went through; a
// restored, missing or uncopied database reads the same either way.
QString situacaoText(const PassagemDaEmpresa &p, bool ensaio)
{
    switch (p.situacao) {
    case PassagemDaEmpresa::Atualizada:
        return ensaio ? QStringLiteral("todas as alterações dariam certo") : QStringLiteral("atualizada");
    case PassagemDaEmpresa::ComFalhas:
        return ensaio ? QStringLiteral("alterações falhariam") : QStringLiteral("atualizada com falhas");
    case PassagemDaEmpresa::Restaurada:
        return QStringLiteral("falhou e foi restaurada como estava");
    case PassagemDaEmpresa::NaoEncontrada:
        return QStringLiteral("não atualizada: banco de dados não encontrado");
    case PassagemDaEmpresa::SemCopia:
        // SemCopia leaves the switch and reaches the return below, as does any value the switch
        // does not name.
        break;
    }
    return QStringLiteral("não atualizada: não foi possível fazer a cópia de segurança");
}

QString runReportHtml(const RunReport &r)
{
    const QString titulo = r.ensaio ? QStringLiteral("Ensaio da atualização") : QStringLiteral("Atualização");
    QString h = QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>")
        + esc(titulo + QStringLiteral(" - ") + QFileInfo(r.origem).fileName()) + QStringLiteral("</title><style>")
        + QString::fromUtf8(kStyle) + QStringLiteral("</style></head><body>\n");
    // The title shows only the file name of origem; the full path appears in the summary table's
    // first row.
    h += QStringLiteral("<h1>%1: %2</h1>\n").arg(esc(titulo), esc(QFileInfo(r.origem).fileName()));
    if (r.ensaio)
        h +=
            QStringLiteral("<p class=\"nota\">Ensaio em cópias dos bancos de dados: nada foi alterado no local.</p>\n");
    // The result line is built from the resumo counts, with the verbs chosen by ensaio. Each text
    // is escaped after the whole line is formatted.
    h += QStringLiteral("<table><tr><th>Origem</th><td>%1</td></tr><tr><th>Catálogo</th><td>%2</td></tr>"
                        "<tr><th>Início</th><td>%3</td></tr><tr><th>Resultado</th><td>%4</td></tr></table>\n")
             .arg(esc(r.origem), esc(r.catalogo), esc(stamp(r.quando)),
                  esc(QStringLiteral("%1 alteração(ões) %2, %3 %4; %5 empresa(s) processada(s), %6 sem banco, %7 "
                                     "sem cópia, %8 restaurada(s)")
                          .arg(r.resumo.comExito)
                          .arg(r.ensaio ? QStringLiteral("dariam certo") : QStringLiteral("efetuadas"))
                          .arg(r.resumo.comFalha)
                          .arg(r.ensaio ? QStringLiteral("falhariam") : QStringLiteral("falharam"))
                          .arg(r.resumo.empresas)
                          .arg(r.resumo.empresasIgnoradas)
                          .arg(r.resumo.empresasSemCopia)
                          .arg(r.resumo.empresasRestauradas)));
    if (!r.arquivos.isEmpty()) {
        h += QStringLiteral("<h2>Arquivos do pacote</h2>\n<table><tr><th>Item</th><th>Destino</th></tr>\n");
        for (const QString &linha : r.arquivos) {
            // Each package line has the form "item -> destination". Example: "x.dll -> bin" gives
            // "x.dll" and "bin", since +4 skips the arrow with its spaces; a line without the
            // arrow fills only the first column.
            const qsizetype seta = linha.indexOf(QStringLiteral(" -> "));
            h += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n")
                     .arg(esc(seta < 0 ? linha : linha.left(seta)), esc(seta < 0 ? QString() : linha.mid(seta + 4)));
        }
        h += QStringLiteral("</table>\n");
    }
    for (const PassagemDaEmpresa &p : r.passagens) {
        // A company with an empty name is the script's own database and is shown as "(banco do
        // script)". The message follows the outcome in brackets only when it is not empty.
        h += QStringLiteral("<h2>Empresa %1</h2>\n<p>Banco de dados %2: <b>%3</b>%4</p>\n")
                 .arg(esc(p.empresa.isEmpty() ? QStringLiteral("(banco do script)") : p.empresa), esc(p.banco),
                      esc(situacaoText(p, r.ensaio)),
                      p.mensagem.isEmpty() ? QString() : QStringLiteral(" (") + esc(p.mensagem) + QLatin1Char(')'));
        if (!p.copia.isEmpty())
            h += QStringLiteral("<p class=\"nota\">Cópia de segurança: %1</p>\n").arg(esc(p.copia));
        if (p.alteracoes.isEmpty()) {
            h += QStringLiteral("<p class=\"nota\">Nenhuma alteração a executar.</p>\n");
        } else {
            h += QStringLiteral("<table><tr><th>Tabela</th><th>Alteração</th><th>Ação</th><th>Resultado</th>"
                                "<th>Comandos</th><th>Erros</th></tr>\n");
            for (const AlteracaoResultado &a : p.alteracoes) {
                // The action cell shows the name followed by its code, for example "name (11)", or
                // the code alone when the name is empty.
                const QString acao = a.acao.isEmpty() ? QString::number(a.codAcao)
                                                      : QStringLiteral("%1 (%2)").arg(a.acao).arg(a.codAcao);
                // The same word, ok or falha, fills both the cell's class, which sets its colour,
                // and its text.
                h +=
                    QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"%4\">%5</td><td><pre>%6</pre>"
                                   "</td><td><pre>%7</pre></td></tr>\n")
                        .arg(esc(a.tabela), esc(a.alteracao), esc(acao),
                             a.alterado ? QStringLiteral("ok") : QStringLiteral("falha"),
                             a.alterado ? QStringLiteral("ok") : QStringLiteral("falha"),
                             esc(linesOf(a.sql).join(QLatin1Char('\n'))), esc(linesOf(a.erro).join(QLatin1Char('\n'))));
            }
            h += QStringLiteral("</table>\n");
        }
        h += QStringLiteral("<h3>Diferenças no esquema</h3>\n");
        if (p.diferencas.isEmpty()) {
            h += QStringLiteral("<p class=\"nota\">Nenhuma.</p>\n");
            // Skips only the difference table; the heading is already written, so every company
            // shows the section, even when it is empty.
            continue;
        }
        h += QStringLiteral("<table><tr><th>Tabela</th><th>Item</th><th>Nome</th><th>Mudança</th><th>Antes</th>"
                            "<th>Depois</th></tr>\n");
        for (const SchemaDifference &d : p.diferencas)
            h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>\n")
                     .arg(esc(d.tabela), esc(kindText(d.kind)), esc(d.nome), esc(changeText(d.change)), esc(d.antes),
                          esc(d.depois));
        h += QStringLiteral("</table>\n");
    }
    return h + QStringLiteral("</body></html>\n");
}

QByteArray runReportJson(const RunReport &r)
{
    // Each array is indexed directly by the enum value (situacao, kind, change), so its words must
    // stay in the enumerators' value order, and any new enumerator needs its word here. The words
    // are fixed ASCII keywords, apart from the accented display texts of kindText and changeText.
    static const char *const situacoes[] = {"atualizada", "com_falhas", "restaurada", "nao_encontrada", "sem_copia"};
    static const char *const kinds[] = {"tabela", "campo", "indice", "chave"};
    static const char *const changes[] = {"adicionado", "alterado", "removido"};
    QJsonObject root;
    root[QStringLiteral("ensaio")] = r.ensaio;
    root[QStringLiteral("origem")] = r.origem;
    root[QStringLiteral("catalogo")] = r.catalogo;
    root[QStringLiteral("inicio")] = stamp(r.quando);
    // Only the JSON carries the exit code and the count of companies with failures; the HTML
    // summary shows neither.
    root[QStringLiteral("codigoDeSaida")] = r.exitCode;
    root[QStringLiteral("arquivos")] = QJsonArray::fromStringList(r.arquivos);
    root[QStringLiteral("resumo")] = QJsonObject{{QStringLiteral("empresas"), r.resumo.empresas},
                                                 {QStringLiteral("empresasIgnoradas"), r.resumo.empresasIgnoradas},
                                                 {QStringLiteral("empresasComFalha"), r.resumo.empresasComFalha},
                                                 {QStringLiteral("empresasSemCopia"), r.resumo.empresasSemCopia},
                                                 {QStringLiteral("empresasRestauradas"), r.resumo.empresasRestauradas},
                                                 {QStringLiteral("alteracoesComExito"), r.resumo.comExito},
                                                 {QStringLiteral("alteracoesComFalha"), r.resumo.comFalha}};
    QJsonArray empresas;
    for (const PassagemDaEmpresa &p : r.passagens) {
        QJsonArray alteracoes;
        for (const AlteracaoResultado &a : p.alteracoes)
            alteracoes.append(QJsonObject{{QStringLiteral("tabela"), a.tabela},
                                          {QStringLiteral("alteracao"), a.alteracao},
                                          {QStringLiteral("codAcao"), a.codAcao},
                                          {QStringLiteral("acao"), a.acao},
                                          {QStringLiteral("alterado"), a.alterado},
                                          {QStringLiteral("comandos"), QJsonArray::fromStringList(linesOf(a.sql))},
                                          {QStringLiteral("erros"), QJsonArray::fromStringList(linesOf(a.erro))}});
        QJsonArray diferencas;
        for (const SchemaDifference &d : p.diferencas)
            diferencas.append(QJsonObject{{QStringLiteral("tabela"), d.tabela},
                                          {QStringLiteral("item"), QString::fromLatin1(kinds[d.kind])},
                                          {QStringLiteral("nome"), d.nome},
                                          {QStringLiteral("mudanca"), QString::fromLatin1(changes[d.change])},
                                          {QStringLiteral("antes"), d.antes},
                                          {QStringLiteral("depois"), d.depois}});
        empresas.append(QJsonObject{{QStringLiteral("empresa"), p.empresa},
                                    {QStringLiteral("banco"), p.banco},
                                    {QStringLiteral("situacao"), QString::fromLatin1(situacoes[p.situacao])},
                                    {QStringLiteral("copia"), p.copia},
                                    {QStringLiteral("mensagem"), p.mensagem},
                                    {QStringLiteral("alteracoes"), alteracoes},
                                    {QStringLiteral("diferencas"), diferencas}});
    }
    root[QStringLiteral("empresas")] = empresas;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The extension after the last dot of the file name is replaced. Example: "rel.html" gives
// "rel.json", and "rel", which has no suffix, also gives "rel.json". "rel.JSON" is kept whole and
// gives "rel.JSON.json", so the JSON file never takes the HTML file's own name.
QString runReportJsonFile(const QString &htmlFile)
{
    const QFileInfo info(htmlFile);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() || suffix.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0
        ? htmlFile
        : htmlFile.chopped(suffix.size() + 1);
    return base + QStringLiteral(".json");
}

void writeRunReport(const RunReport &report, const QString &file)
{
    // The HTML is written first; when it fails, the throw below stops the loop before the JSON is
    // written.
    const QList<std::pair<QString, QByteArray>> files{{file, runReportHtml(report).toUtf8()},
                                                      {runReportJsonFile(file), runReportJson(report)}};
    for (const auto &[name, bytes] : files) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier report at that name as it was.
        QSaveFile out(name);
        // A short write counts as a failure too. errorString supplies the reason that goes into
        // the thrown message.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw Error(QStringLiteral("Não foi possível gravar o relatório %1: %2").arg(name, out.errorString()));
    }
}

} // namespace orvo
