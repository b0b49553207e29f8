// orvo alter: applies a catalogue's alterations to the companies' databases
// without windows, as the ".dbu" dispatch does (or, with a company list, as
// the package installer does), and prints what each alteration came to.

#include "alter/AlterationRehearsal.h"
#include "alter/AlterationRun.h"
#include "alter/SiteSnapshots.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/RunOutput.h"
#include "platform/IniFile.h"
#include "platform/ProgramSettings.h"
#include "platform/TOrvoDir.h"
#include "ui/UserInterface.h"
#include "workspace/TD.h"

#include <QFileInfo>

namespace orvo::cli {

// Validates the script and its options before anything opens, then takes one of two paths: with
// --rehearse it returns early after working on copies, otherwise it opens the workspace and runs
// the alterations. Either path prints the same company lines and summary, writes the report file
// when --report is given, and returns ExitOk or ExitIncomplete.
int runAlter(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("SCRIPT"), QStringLiteral("the database script (.dbu)"));
    const QCommandLineOption companiesOption(QStringLiteral("companies"),
                                             QStringLiteral("run over every company of this company list"),
                                             QStringLiteral("EMP.INF"));
    const QCommandLineOption fromOption(QStringLiteral("from"),
                                        QStringLiteral("list the alterations from this day, not from the update log"),
                                        QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption pendingOption(
        QStringLiteral("only-pending"),
        QStringLiteral("keep the done flags of the last run: only alterations not done yet are run"));
    parser.addOptions(
        {companiesOption, fromOption, pendingOption, rehearseOption(), reportOption(), restoreOnFailureOption()});
    parseArguments(parser, args, 1, 1);

    const QString script = parser.positionalArguments().at(0);
    if (!QFileInfo(script).isFile())
        throw Error(QStringLiteral("the script %1 does not exist").arg(script));
    // The alias is only used for the "database" lines printed when a company name is empty. An
    // empty alias stops the command here, before any database is touched.
    const QString alias = IniFile(script).ReadString(QStringLiteral("Information"), QStringLiteral("AliasName"));
    if (alias.isEmpty())
        throw Error(QStringLiteral("the script %1 names no database ([Information] AliasName)").arg(script));
    // Stays empty unless --from is given. A string that parses but is no real day, such as
    // 2023-02-30, gives an invalid QDate and is refused as a usage error rather than silently
    // ignored.
    std::optional<QDate> from;
    if (parser.isSet(fromOption)) {
        from = QDate::fromString(parser.value(fromOption), Qt::ISODate);
        if (!from->isValid())
            throw UsageError(QStringLiteral("--from takes a day as YYYY-MM-DD, not %1").arg(parser.value(fromOption)));
    }
    // An empty string here means no company list. A list that is named must already exist as a
    // file.
    QString companies;
    if (parser.isSet(companiesOption)) {
        companies = parser.value(companiesOption);
        if (!QFileInfo(companies).isFile())
            throw Error(QStringLiteral("the company list %1 does not exist").arg(companies));
    }

    // Empty when --report is absent, and then both paths skip writeRunReport.
    const QString reportFile = parser.value(reportOption());
    // The rehearsal branch refuses --restore-on-failure first. It then builds its target from the
    // script and the current application folder, copying over the company list, the start day and
    // the only-pending choice, and never calls OpenWorkspace.
    if (parser.isSet(rehearseOption())) {
        if (parser.isSet(restoreOnFailureOption()))
            throw UsageError(QStringLiteral("--restore-on-failure has no meaning in a rehearsal"));
        RehearsalTarget target = RehearsalTarget::fromScript(script, TOrvoDir::currentApDir());
        target.empresas = companies;
        target.from = from;
        target.onlyPending = parser.isSet(pendingOption);
        TD data;
        AlterationRehearsal rehearsal(data);
        out(QStringLiteral("rehearsal on copies: nothing at the site changes\n"));
        // Captures alias by reference. An empty empresa means the run is over the script's own
        // database rather than a company, so the alias names it.
        rehearsal.OnEmpresa = [&](const QString &empresa, const QString &banco) {
            out(empresa.isEmpty() ? QStringLiteral("database %1: %2\n").arg(alias, banco)
                                  : QStringLiteral("company %1: %2\n").arg(empresa, banco));
        };
        rehearsal.OnAlteracao = [](const AlteracaoResultado &r) { out(rehearsedAlteration(r, QStringLiteral("  "))); };
        const RunReport report = rehearsal.rehearse(target);
        out(companiesText(report, QString()));
        out(textoDoResumo(report.resumo));
        if (!reportFile.isEmpty())
            writeRunReport(report, reportFile);
        return report.exitCode == 0 ? ExitOk : ExitIncomplete;
    }

    TD data;
    // The workspace must be open before CompanyList replaces the list, and both must be set before
    // AlterationRun is built on data.
    data.OpenWorkspace(script);
    if (!companies.isEmpty())
        data.CompanyList = std::make_unique<IniFile>(companies);

    AlterationRun alterations(data);
    // snapshots is a local whose address is handed over. It lives until the function returns, so
    // it outlives run().
    SiteSnapshots snapshots = SiteSnapshots::ofSite(data.Dir.ApDir());
    alterations.Copias = &snapshots;
    // Either the flag or the program setting turns restoring on; the flag can only add to the
    // setting, never switch it off.
    alterations.RestaurarEmFalha = parser.isSet(restoreOnFailureOption()) || ProgramSettings::restoreOnFailure();
    alterations.DataInicialFixa = from;
    alterations.setOnlyPending(parser.isSet(pendingOption));
    // As the window does when it is created and shown; "--only-pending"
    // keeps the done flags that creating the window would reset.
    if (parser.isSet(pendingOption))
        alterations.ApontarListas();
    else
        alterations.prepare();
    // Runs after either preparation branch, so the lists it refreshes are already in place.
    alterations.refresh();

    // The file name is read when the callback fires, so each company line shows the database that
    // is current at that moment.
    alterations.OnEmpresa = [&](const QString &empresa) {
        const QString file = data.BaseAlteracoes.FileName();
        out(empresa.isEmpty() ? QStringLiteral("database %1: %2\n").arg(alias, file)
                              : QStringLiteral("company %1: %2\n").arg(empresa, file));
    };
    alterations.OnAlteracao = [](const AlteracaoResultado &r) { out(textoDoResultado(r, QStringLiteral("  "))); };
    RunReport report;
    report.origem = script;
    report.catalogo = data.Orvo_DataBase_Update.FileName();
    // Taken before run(), so the report records when the run started.
    report.quando = QDateTime::currentDateTime();
    alterations.run();

    report.resumo = alterations.Resumo();
    report.passagens = alterations.Passagens();
    // Any incomplete alteration in the summary turns into ExitIncomplete, which is also what the
    // function returns.
    report.exitCode = report.resumo.incompleto() ? ExitIncomplete : ExitOk;
    out(companiesText(report, QString()));
    out(textoDoResumo(report.resumo));
    if (!reportFile.isEmpty())
        writeRunReport(report, reportFile);
    return report.exitCode;
}

} // namespace orvo::cli
