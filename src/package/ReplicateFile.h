#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

// Company-folder replication. An installation keeps one data folder per
// company, side by side in one parent folder, their names sharing a common
// beginning (Base, Base2, BaseFilial). A file marked "Replicar" in an update
// script goes into every one of them.

// The company folders for folder G: the folders of G's parent whose name
// begins with the last element of G (at most 20 characters, letter case
// ignored), and that carry no attribute but the directory one: not hidden
// (a name beginning with "."), not read-only (no write permission for the
// owner), not a symbolic link. In name order, as full paths.
QStringList companyFolders(const QString &folder);

// Copies the source file, under its bare name, into every company folder of
// `folder` (the folder itself included). A copy that fails stops everything
// through ShowFileInUse with that target; the copies made stay. A company
// folder that already holds the source itself is left as it is. A folder
// with no last element (ending with a separator, or none) names no company:
// it is refused with a message and the silent abort.
void ReplicateFile(const QString &source, const QString &folder);

// The locked-file message for a target that cannot be written, then the
// silent abort.
[[noreturn]] void ShowFileInUse(const QString &path);

} // namespace orvo
