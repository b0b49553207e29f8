// orvo build: an update package from an update script, as "Copiar" of the
// script editor builds it.

#include "archive/TArchiver.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/SigningOptions.h"
#include "package/PackageBuilder.h"
#include "package/UpdateScript.h"
#include "platform/PathNames.h"
#include "workspace/TD.h"

#include <QFileInfo>

namespace orvo::cli {

namespace {

QString entryLine(const TFileEntry &entry)
{
    if (entry.IsEmptyFolder())
        return QStringLiteral("  %1  %2\n").arg(QStringLiteral("(folder)"), 10).arg(entry.Name);
    return QStringLiteral("  %1  %2\n").arg(entry.Size, 10).arg(entry.Name);
}

} // namespace

int runBuild(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("dest"), QStringLiteral("destination folder or drive"), QStringLiteral("FOLDER")});
    parser.addOption(
        {QStringLiteral("sign"), QStringLiteral("sign the package with this secret key"), QStringLiteral("NAME.key")});
    parser.addOption(kPassphraseFile);
    parseArguments(parser, args, 1, 1);

    const QString script = QFileInfo(parser.positionalArguments().front()).absoluteFilePath();
    if (!QFileInfo(script).isFile())
        throw Error(QStringLiteral("%1: no such script").arg(parser.positionalArguments().front()));
    QString destination =
        parser.isSet(QStringLiteral("dest")) ? parser.value(QStringLiteral("dest")) : defaultPackageDestination();
    // A folder given relative to the current one ("." included); a drive,
    // alone or with its folders, stays as given.
    if (ExtractFileDrive(destination).isEmpty() && !destination.isEmpty())
        destination = QFileInfo(destination).absoluteFilePath();

    TD data;
    const UpdateScript loaded = UpdateScript::load(script);
    data.ScriptFileName = script;
    data.PackageName = loaded.CompatedFileName;

    PackageBuilder builder(data);
    builder.SetUsesWorkspace(false);
    if (parser.isSet(QStringLiteral("sign"))) {
        if (!isArchiveDestination(destination))
            throw UsageError(QStringLiteral("--sign needs a package: a copy to a drive makes none"));
        // Read before the build: a wrong passphrase changes nothing.
        builder.SetSigningKey(readSecretKeyFromCommandLine(parser.value(QStringLiteral("sign")), parser));
    } else if (parser.isSet(kPassphraseFile)) {
        throw UsageError(QStringLiteral("--passphrase-file goes with --sign"));
    }
    const PackageBuild build = builder.build(loaded.Items, destination);

    if (!build.archiveMode) {
        for (const QString &copy : build.copies)
            out(copy + QLatin1Char('\n'));
        // The build goes on past a file it cannot copy (each one was
        // reported); the exit code says that not everything arrived.
        return build.failures > 0 ? ExitIncomplete : ExitOk;
    }
    TArchiver reader;
    reader.SetFileName(build.packageFile);
    reader.Open();
    const std::vector<TFileEntry> entries = reader.ListFiles();
    reader.Close();
    QString text = build.packageFile + QLatin1Char('\n');
    for (const TFileEntry &entry : entries)
        text += entryLine(entry);
    if (!build.signedBy.isEmpty())
        text += QStringLiteral("signed by key %1\n").arg(build.signedBy);
    out(text);
    return ExitOk;
}

} // namespace orvo::cli
