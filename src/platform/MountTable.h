#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvo {

// One mounted filesystem, as /proc/self/mountinfo lists it.
struct MountEntry {
    QString mountPoint; // "/", "/mnt/data"
    QString fsType;     // "ext4", "nfs4", "tmpfs"
    QString source;     // "/dev/sda1", "server:/export", "tmpfs"
    QString device;     // "major:minor" of the filesystem
};

// Parses the text of a mountinfo file; lines that do not follow its layout are
// skipped. Escaped characters of names ("\040" for a blank) are decoded.
std::vector<MountEntry> parseMountInfo(const QByteArray &text);

// The mounts of this process, read from /proc/self/mountinfo.
std::vector<MountEntry> currentMounts();

// The mount that holds an absolute path: the one with the longest mount point
// that contains it (the later of two mounts on one point, as it hides the
// earlier). The path is used as given; resolve links before calling.
std::optional<MountEntry> mountOf(const std::vector<MountEntry> &mounts, const QString &path);

// Volume label of a block device from /dev/disk/by-label (empty when it has
// none); byLabelFolder is for tests.
QString volumeLabelOf(const QString &source, const QString &byLabelFolder = QStringLiteral("/dev/disk/by-label"));

// Whether the block device "major:minor" (or the disk it is a partition of)
// is removable, from /sys/dev/block/<device>/removable.
bool isRemovableDevice(const QString &device, const QString &sysDevBlockFolder = QStringLiteral("/sys/dev/block"));

} // namespace orvo
