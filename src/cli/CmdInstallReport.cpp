// orvo install-report: installs a report package without windows, as opening
// it in the desktop program does, and says where the report went.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/PromptsNeedTerminal.h"
#include "package/ReportPackageInstaller.h"
#include "workspace/TD.h"

namespace orvo::cli {

namespace {

} // namespace

int runInstallReport(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PACKAGE"), QStringLiteral("the report package (.orvor)"));
    parseArguments(parser, args, 1, 1);

    TD data;
    PromptsNeedTerminal prompts;
    const ReportInstallation r = InstallReportPackage(data, parser.positionalArguments().at(0));
    switch (r.outcome) {
    case ReportInstallation::Installed:
        out(QStringLiteral("installed %1\nrecorded in %2: [%3] %4=%1\n")
                .arg(r.reportFile, r.reportList, r.section, r.key));
        break;
    case ReportInstallation::KeptExisting:
        out(QStringLiteral("kept %1: the report is installed already and the package asks to keep it\n")
                .arg(r.reportFile));
        break;
    case ReportInstallation::NotInstalled:
        out(QStringLiteral("nothing installed: the package asks for no installation\n"));
        break;
    }
    return ExitOk;
}

} // namespace orvo::cli
