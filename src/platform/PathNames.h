#pragma once

#include <QString>

namespace orvo {

// Path routines for names that may come from Windows: both "\" and "/" are
// folder separators and a leading "X:" is a drive prefix. Paths built by the
// program use "/".

bool isPathSeparator(QChar c);
// "X:" when the path starts with a drive letter and a colon, else empty.
QString ExtractFileDrive(const QString &path);
// Text after the last separator (or after the drive prefix).
QString ExtractFileName(const QString &path);
// Text up to and including the last separator (or the drive prefix).
QString ExtractFilePath(const QString &path);
// ExtractFilePath without its trailing separator (a root keeps it).
QString ExtractFileDir(const QString &path);
// From the last dot of the file name on, dot included; empty without a dot.
QString ExtractFileExt(const QString &path);
QString ChangeFileExt(const QString &path, const QString &extension);
// The path with one "/" at its end (none added when it already ends in a
// separator).
QString IncludeTrailingPathDelimiter(const QString &path);
QString ExcludeTrailingPathDelimiter(const QString &path);
// folder + "/" + name, without doubling a separator.
QString joinPath(const QString &folder, const QString &name);

// A file of fixed name inside a folder: Windows finds it whatever its
// capitals, so when the folder holds it under other capitals that file is
// used; otherwise the path with the spelling given (for a new file).
QString findFileIgnoringCase(const QString &folder, const QString &name);

// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectories(const QString &folder);

} // namespace orvo
