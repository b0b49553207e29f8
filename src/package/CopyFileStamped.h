#pragma once

#include <QString>

namespace orvo {

// File copy and move that keep the source's modification time and attributes.
//
// The copy is written into a temporary file in the target's folder and then
// renamed over the target, so that an interrupted copy never leaves a
// half-written file in place. A target "in use" is not replaced: one that
// cannot be created or written (permissions, a read-only file system, a
// running program) or on which another program holds a lock (fcntl or
// flock). The source is read while no other program holds a write lock on
// it. Window messages get their turn during long copies. Temporary files
// of earlier copies into the same folder that were killed halfway are
// removed first (removeCopyLeftovers).

// True when the copy was made. False, with nothing changed, when source and
// target name the same file, the source cannot be read, or the target is in
// use or cannot be written.
bool CopyFileStamped(const QString &source, const QString &target);

// Copies, then deletes the source whatever the copy's result, and returns the
// copy's result. When source and target name the same file the file is kept
// where it is and the result is true: it is already at the target.
bool MoveFileStamped(const QString &source, const QString &target);

// Removes from a folder the temporary files of copies that never ended
// (".orvo-copy-XXXXXX", left by a copy that was killed): those that no copy
// running now holds. Links and folders of such names are left alone.
void removeCopyLeftovers(const QString &folder);

// Whether two paths name one existing file (same device and inode).
bool isSameFile(const QString &a, const QString &b);

} // namespace orvo
