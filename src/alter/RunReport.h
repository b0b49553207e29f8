#pragma once

#include "alter/AlterationRun.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace orvo {

// The report of an alteration run or of its rehearsal, as a person reads it
// (HTML: a summary, then per company a table of its alterations with their
// statements, outcomes and errors, and a table of its schema differences)
// and as programs read it (JSON, the same content).
struct RunReport {
    bool ensaio = false;  // a rehearsal on copies: nothing at the site changed
    QString origem;       // the script or package run
    QString catalogo;     // the catalogue's file
    QDateTime quando;     // when the run began
    QStringList arquivos; // for a package: where each of its files goes ("item -> destination")
    ResumoAlteracao resumo;
    QList<PassagemDaEmpresa> passagens;
    int exitCode = 0; // 0 all done, 3 some failed or passed over
};

// What a company's pass came to, in the report's words.
QString situacaoText(const PassagemDaEmpresa &passagem, bool ensaio);

QString runReportHtml(const RunReport &report);
QByteArray runReportJson(const RunReport &report);
// The JSON file that goes beside a report: its name with ".json" for the
// extension.
QString runReportJsonFile(const QString &htmlFile);
// Writes the HTML report to file and the JSON one beside it; throws Error
// with the file's name when either cannot be written.
void writeRunReport(const RunReport &report, const QString &file);

} // namespace orvo
