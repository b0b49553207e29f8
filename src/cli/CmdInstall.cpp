// orvo install: installs an update package without windows, as opening it in
// the desktop program does, and prints where every file went and what the
// alteration run did in every company's database.

#include "alter/AlterationRun.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/PromptsNeedTerminal.h"
#include "package/PackageInstaller.h"
#include "ui/UserInterface.h"
#include "workspace/TD.h"

namespace orvo::cli {

namespace {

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

int runInstall(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PACKAGE"), QStringLiteral("the update package (.OrvoSUpd)"));
    parseArguments(parser, args, 1, 1);
    const QString package = parser.positionalArguments().at(0);

    TD data;
    PromptsNeedTerminal prompts;
    PackageInstaller installer(data);
    bool incomplete = false;

    out(QStringLiteral("package %1\n").arg(package));
    bool headerShown = false;
    installer.OnPlaced = [&](const PlacedFile &placed) {
        if (!headerShown) {
            const PackageInstallation &r = installer.result();
            out(QStringLiteral("unpacked into %1\nconfiguration %2\ncompany list %3\nbase folder %4\n")
                    .arg(r.applicationFolder, r.configFile, r.companyList, r.baseFolder));
            headerShown = true;
        }
        out(QStringLiteral("  %1: %2 -> %3\n").arg(kindText(placed.kind), placed.item, placed.destination));
    };
    installer.OnAlterationRun = [&] {
        printReports(installer.result());
        out(QStringLiteral("alterations (catalogue %1)\n").arg(data.Orvo_DataBase_Update.FileName()));
        AlterationRun alterations(data);
        // As the alteration window does when it is created and shown.
        alterations.prepare();
        alterations.refresh();
        alterations.OnEmpresa = [&](const QString &empresa) {
            out(QStringLiteral("  company %1: %2\n").arg(empresa, data.BaseAlteracoes.FileName()));
        };
        alterations.OnAlteracao = [](const AlteracaoResultado &r) { out(textoDoResultado(r, QStringLiteral("    "))); };
        alterations.run();
        out(textoDoResumo(alterations.Resumo()));
        incomplete = alterations.Resumo().incompleto();
    };
    installer.install(package);
    if (!installer.result().alterationRun) {
        printReports(installer.result());
        out(QStringLiteral("no database script: no alterations\n"));
    }
    return incomplete ? ExitIncomplete : ExitOk;
}

} // namespace orvo::cli
