#pragma once

#include "alter/RunReport.h"

#include <QCommandLineOption>
#include <QString>

namespace orvo::cli {

// What "orvo alter" and "orvo install" print and write about a run or a
// rehearsal, beyond the alteration lines of textoDoResultado.

// An alteration of a rehearsal: its line, then each statement it would
// issue after "> ".
QString rehearsedAlteration(const AlteracaoResultado &resultado, const QString &indent);

// After the run: per company what became of it when it was not simply
// updated (restored, passed over), and in a rehearsal its schema
// differences, one per line.
QString companiesText(const RunReport &report, const QString &indent);

// The options both commands share.
inline const QCommandLineOption &rehearseOption()
{
    static const QCommandLineOption o(QStringLiteral("rehearse"),
                                      QStringLiteral("run on temporary copies of the databases: nothing changes"));
    return o;
}
inline const QCommandLineOption &reportOption()
{
    static const QCommandLineOption o(QStringLiteral("report"),
                                      QStringLiteral("write the run's report (HTML, JSON beside it)"),
                                      QStringLiteral("FILE"));
    return o;
}
inline const QCommandLineOption &restoreOnFailureOption()
{
    static const QCommandLineOption o(QStringLiteral("restore-on-failure"),
                                      QStringLiteral("put a company whose alteration failed back to its snapshot"));
    return o;
}

} // namespace orvo::cli
