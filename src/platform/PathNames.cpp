/*
 * Splits and joins path strings by their text alone, treating both slash kinds as separators and
 * an ASCII letter plus colon as a drive; only findFileIgnoringCase and ForceDirectories touch the
 * disk. nameStart, the index after the last separator or the drive, is the common base of the
 * Extract functions.
 */
#include "platform/PathNames.h"

#include <QDir>
#include <QFileInfo>

namespace orvo {

bool isPathSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

namespace {

qsizetype driveLength(const QString &path)
{
    // Only ASCII letters count, so "é:" is no drive.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() && path.at(0).unicode() < 128)
        return 2;
    return 0;
}

// Index of the first character of the file name.
qsizetype nameStart(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isPathSeparator(path.at(i)))
            return i + 1;
    // Without a separator the name begins after the drive: "C:a.txt" has name "a.txt" and path
    // "C:".
    return driveLength(path);
}

} // namespace

QString ExtractFileDrive(const QString &path)
{
    return path.left(driveLength(path));
}

QString ExtractFileName(const QString &path)
{
    return path.mid(nameStart(path));
}

QString ExtractFilePath(const QString &path)
{
    return path.left(nameStart(path));
}

QString ExtractFileDir(const QString &path)
{
    QString dir = ExtractFilePath(path);
    qsizetype drive = driveLength(dir);
    // A root keeps its separator: "/" and "C:\" stay, while "/a/b/" becomes "/a/b".
    if (dir.size() > drive + 1 && isPathSeparator(dir.back()))
        dir.chop(1);
    return dir;
}

QString ExtractFileExt(const QString &path)
{
    qsizetype start = nameStart(path);
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name is ignored: "/a.b/c" has no extension, while ".bashrc" is all
    // extension.
    if (dot < start)
        return QString();
    return path.mid(dot);
}

QString ChangeFileExt(const QString &path, const QString &extension)
{
    qsizetype start = nameStart(path);
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < start)
        return path + extension;
    return path.left(dot) + extension;
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    if (!path.isEmpty() && isPathSeparator(path.back()))
        return path;
    return path + QLatin1Char('/');
}

QString ExcludeTrailingPathDelimiter(const QString &path)
{
    QString out = path;
    // Stops at one character so "/" is not emptied.
    while (out.size() > 1 && isPathSeparator(out.back()))
        out.chop(1);
    return out;
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    QString tail = name;
    while (!tail.isEmpty() && isPathSeparator(tail.front()))
        tail.remove(0, 1);
    return IncludeTrailingPathDelimiter(folder) + tail;
}

QString findFileIgnoringCase(const QString &folder, const QString &name)
{
    const QString exact = joinPath(folder, name);
    if (QFileInfo::exists(exact))
        return exact;
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Entries come sorted by name, so of several case variants the first in that order wins.
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return joinPath(folder, entry);
    return exact;
}

bool ForceDirectories(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    return QDir().mkpath(folder);
}

} // namespace orvo
