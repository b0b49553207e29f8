#pragma once

#include <QString>

#include <optional>

namespace orvo {

// Paths of update scripts on this machine. Scripts made on Windows name
// their items and destinations with a drive ("C:\Vesk\App\prog.exe"); here a
// drive names a folder (C: the root folder, other letters the folders of the
// [Drives] table of the program's settings), and "\" separates folders as
// "/" does.

// The path on this machine: a leading drive replaced by its folder, every
// "\" turned into "/". A path without a drive keeps its text (with "/").
// Nothing when the path starts with a drive that names no folder.
std::optional<QString> localPath(const QString &path);

// The path without its drive prefix, with "/" between folders
// ("C:\App\Bin\a.exe" gives "/App/Bin/a.exe"; "/opt/app/a" stays).
QString pathWithoutDrive(const QString &path);

} // namespace orvo
