/*
 * Maps drive-prefixed script paths to local ones: the drive is split off, backslashes become
 * slashes, and the drive is replaced by the folder driveFolder returns for it.
 */
#include "package/DrivePaths.h"

#include "platform/PathNames.h"
#include "platform/TOrvoDiskInfo.h"

namespace orvo {

QString pathWithoutDrive(const QString &path)
{
    QString rest = path.mid(ExtractFileDrive(path).size());
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return rest;
}

std::optional<QString> localPath(const QString &path)
{
    const QString drive = ExtractFileDrive(path);
    const QString rest = pathWithoutDrive(path);
    if (drive.isEmpty())
        return rest;
    const QString folder = driveFolder(drive);
    if (folder.isEmpty())
        return std::nullopt;
    // A bare drive such as "C:" yields its folder alone.
    if (rest.isEmpty())
        return folder;
    return joinPath(folder, rest);
}

} // namespace orvo
