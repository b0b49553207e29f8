// orvo install: installs an update package without windows, as opening it in
// the desktop program does, and prints where every file went and what the
// alteration run did in every company's database.

#include "alter/AlterationRehearsal.h"
#include "alter/AlterationRun.h"
#include "alter/SiteSnapshots.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/PromptsNeedTerminal.h"
#include "cli/RunOutput.h"
#include "package/PackageInstaller.h"
#include "platform/ProgramSettings.h"
#include "ui/UserInterface.h"
#include "workspace/TD.h"

namespace orvo::cli {

namespace {

// Unpacked and any value missing from the switch both end at the final return with "left
// unpacked".
QString kindText(PlacedFile::Kind kind)
{
    switch (kind) {
    case PlacedFile::Program:
        return QStringLiteral("program");
    case PlacedFile::DatabaseScript:
        return QStringLiteral("database script");
    case PlacedFile::Report:
        return QStringLiteral("report");
    case PlacedFile::CompanyCopy:
        return QStringLiteral("company copy");
    case PlacedFile::Library:
        return QStringLiteral("library");
    case PlacedFile::Unpacked:
        break;
    }
    return QStringLiteral("left unpacked");
}

// Prints one line per report with the wording chosen by its outcome. Called from the
// alteration-run callback, or after the install when there was no run.
void printReports(const PackageInstallation &installation)
{
    for (const ReportInstallation &r : installation.reports) {
        switch (r.outcome) {
        case ReportInstallation::Installed:
            out(QStringLiteral("  report list %1: [%2] %3=%4\n").arg(r.reportList, r.section, r.key, r.reportFile));
            break;
        case ReportInstallation::KeptExisting:
            out(QStringLiteral("  report kept (already installed): %1\n").arg(r.reportFile));
            break;
        case ReportInstallation::NotInstalled:
            out(QStringLiteral("  report not installed (its package asks for none): %1\n").arg(r.package));
            break;
        }
    }
}

} // namespace

// Sets the callbacks before calling install or rehearse, and they fill report while the installer
// works. The exit code comes only from the alteration summary, so a package without a database
// script always ends with ExitOk.
int runInstall(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PACKAGE"), QStringLiteral("the update package (.OrvoSUpd)"));
    parser.addOptions({rehearseOption(), reportOption(), restoreOnFailureOption()});
    parseArguments(parser, args, 1, 1);
    const QString package = parser.positionalArguments().at(0);
    const bool rehearsing = parser.isSet(rehearseOption());
    if (rehearsing && parser.isSet(restoreOnFailureOption()))
        throw UsageError(QStringLiteral("--restore-on-failure has no meaning in a rehearsal"));
    const QString reportFile = parser.value(reportOption());

    TD data;
    // Held on the stack for the whole install or rehearsal.
    PromptsNeedTerminal prompts;
    PackageInstaller installer(data);
    // Written only by one of the two alteration callbacks, so it stays false when neither is
    // invoked.
    bool incomplete = false;
    RunReport report;
    report.ensaio = rehearsing;
    report.origem = package;

    out(QStringLiteral("package %1\n").arg(package));
    if (rehearsing)
        out(QStringLiteral("rehearsal: nothing at the site changes\n"));
    // The header is printed at the first placed file, not before the install starts, and reads the
    // folders from installer.result() at that moment. It is printed once even if many files
    // follow.
    bool headerShown = false;
    installer.OnPlaced = [&](const PlacedFile &placed) {
        if (!headerShown) {
            const PackageInstallation &r = installer.result();
            out(QStringLiteral("unpacked into %1\nconfiguration %2\ncompany list %3\nbase folder %4\n")
                    .arg(r.applicationFolder, r.configFile, r.companyList, r.baseFolder));
            headerShown = true;
        }
        out(QStringLiteral("  %1: %2 -> %3\n").arg(kindText(placed.kind), placed.item, placed.destination));
        // The same text is printed and kept in report.arquivos. The alteration callbacks never
        // touch that list, so the file lines survive into the written report.
        report.arquivos << QStringLiteral("%1: %2 -> %3").arg(kindText(placed.kind), placed.item, placed.destination);
    };
    // Copies catalogue, time, summary and passes from the rehearsal's own report into report.
    // ensaio, origem and arquivos, set elsewhere, are kept.
    installer.OnAlterationRehearsal = [&](const RehearsalTarget &target) {
        out(QStringLiteral("alterations (catalogue %1)\n").arg(target.catalogo));
        AlterationRehearsal rehearsal(data);
        rehearsal.OnEmpresa = [&](const QString &empresa, const QString &banco) {
            out(QStringLiteral("  company %1: %2\n").arg(empresa, banco));
        };
        rehearsal.OnAlteracao = [](const AlteracaoResultado &r) {
            out(rehearsedAlteration(r, QStringLiteral("    ")));
        };
        const RunReport rehearsed = rehearsal.rehearse(target);
        report.catalogo = rehearsed.catalogo;
        report.quando = rehearsed.quando;
        report.resumo = rehearsed.resumo;
        report.passagens = rehearsed.passagens;
        out(companiesText(report, QStringLiteral("  ")));
        out(textoDoResumo(report.resumo));
        incomplete = report.resumo.incompleto();
    };
    // Prints the report lines first, then runs the alterations the way CmdAlter does without
    // --from or --only-pending, so all done flags are reset by prepare().
    installer.OnAlterationRun = [&] {
        printReports(installer.result());
        out(QStringLiteral("alterations (catalogue %1)\n").arg(data.Orvo_DataBase_Update.FileName()));
        AlterationRun alterations(data);
        // Local to the callback and outliving run(), which is all Copias needs here.
        SiteSnapshots snapshots = SiteSnapshots::ofSite(data.Dir.ApDir());
        alterations.Copias = &snapshots;
        alterations.RestaurarEmFalha = parser.isSet(restoreOnFailureOption()) || ProgramSettings::restoreOnFailure();
        // As the alteration window does when it is created and shown.
        alterations.prepare();
        alterations.refresh();
        alterations.OnEmpresa = [&](const QString &empresa) {
            out(QStringLiteral("  company %1: %2\n").arg(empresa, data.BaseAlteracoes.FileName()));
        };
        alterations.OnAlteracao = [](const AlteracaoResultado &r) { out(textoDoResultado(r, QStringLiteral("    "))); };
        report.catalogo = data.Orvo_DataBase_Update.FileName();
        // Taken just before run(), so it marks the start of the alteration run.
        report.quando = QDateTime::currentDateTime();
        alterations.run();
        report.resumo = alterations.Resumo();
        report.passagens = alterations.Passagens();
        out(companiesText(report, QStringLiteral("  ")));
        out(textoDoResumo(alterations.Resumo()));
        incomplete = alterations.Resumo().incompleto();
    };
    if (rehearsing)
        installer.rehearse(package);
    else
        installer.install(package);
    // printReports is reached only from the run callback. When no alteration run took place, the
    // report lines and a note are printed here instead.
    if (!installer.result().alterationRun) {
        printReports(installer.result());
        out(QStringLiteral("no database script: no alterations\n"));
    }
    // For a package with no alteration run, incomplete is still false here.
    report.exitCode = incomplete ? ExitIncomplete : ExitOk;
    if (!reportFile.isEmpty())
        writeRunReport(report, reportFile);
    return report.exitCode;
}

} // namespace orvo::cli
