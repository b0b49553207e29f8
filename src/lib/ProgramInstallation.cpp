/*
 * Recognises an installed copy from where the executable lives: the resolved file must sit in a
 * folder named bin, and the prefix's share must hold the desktop entry. The MIME package and
 * program folder paths are then derived from that prefix, and servesTheDesktop checks the result
 * against the desktop's data folders.
 */
#include "lib/ProgramInstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvo {

bool ProgramInstallation::servesTheDesktop() const
{
    if (!QFileInfo::exists(mimePackage))
        return false;
    // Canonical paths resolve links on both sides, so a data folder reached through a symlink
    // still matches.
    const QString share = QFileInfo(prefix + QStringLiteral("/share")).canonicalFilePath();
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (QFileInfo(folder).canonicalFilePath() == share)
            return true;
    return false;
}

std::optional<ProgramInstallation> programInstallationOf(const QString &executable)
{
    const QString file = QFileInfo(executable).canonicalFilePath();
    if (file.isEmpty())
        return std::nullopt;
    const QDir bin = QFileInfo(file).dir();
    // For /usr/bin/orvo the folder is bin and the prefix becomes /usr; an executable in a build
    // folder stops here.
    if (bin.dirName() != QLatin1String("bin"))
        return std::nullopt;
    ProgramInstallation installation;
    installation.prefix = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("..")));
    const QString share = QDir::cleanPath(installation.prefix + QStringLiteral("/share"));
    installation.desktopEntry =
        share + QStringLiteral("/applications/") + QString::fromLatin1(kProgramId) + QStringLiteral(".desktop");
    if (!QFileInfo::exists(installation.desktopEntry))
        return std::nullopt;
    installation.mimePackage =
        share + QStringLiteral("/mime/packages/") + QString::fromLatin1(kMimePackageName) + QStringLiteral(".xml");
    installation.programFolder = installedProgramFolder(installation.prefix);
    return installation;
}

QString installedProgramFolder(const QString &prefix)
{
    // The variable data of /usr lives in /var; other prefixes keep theirs
    // below themselves, as GNU installations do.
    QString root = QDir::cleanPath(prefix);
    if (root == QLatin1String("/usr") || root.endsWith(QLatin1String("/usr")))
        root.chop(4);
    return QDir::cleanPath(root + QStringLiteral("/var/lib/orvo-software-update"));
}

} // namespace orvo
