/*
 * Maps drive texts onto mounted Linux filesystems and fills TOrvoDiskInfo from them. A drive text
 * becomes a folder through driveFolder and is then canonicalized. That folder is looked up in the
 * mount table and passed to statvfs: queryVolume gives the label, serial, type and flags,
 * determineDriveType gives the kind of drive, and computeSizes gives the sizes. A drive whose
 * folder does not exist yields empty volume data, DrNotExits and zero sizes rather than an error.
 */
#include "platform/TOrvoDiskInfo.h"

#include "platform/MountTable.h"
#include "platform/ProgramSettings.h"
#include "ui/CommonDialogs.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <exception>
#include <optional>
#include <sys/statvfs.h>

namespace orvo {

namespace {

struct VolumeInformation {
    QString label;
    quint32 serial = 0;
    QString fileSystem;
    quint32 flags = 0;
};

// The real folder behind a drive's folder; empty when it does not exist.
QString existingFolder(const QString &drive)
{
    const QString folder = driveFolder(drive);
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

std::optional<VolumeInformation> queryVolume(const QString &folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return std::nullopt;
    VolumeInformation v;
    // The serial is the low 32 bits of the filesystem id. The label and file system type stay
    // empty when no mount entry covers the folder.
    v.serial = quint32(fs.f_fsid & 0xFFFFFFFFu);
    v.flags = quint32(fs.f_flag);
    if (auto mount = mountOf(currentMounts(), folder)) {
        v.fileSystem = mount->fsType;
        v.label = volumeLabelOf(mount->source);
    }
    return v;
}

} // namespace

std::optional<QChar> driveLetter(const QString &drive)
{
    if (drive.isEmpty())
        return std::nullopt;
    const QChar c = drive.at(0);
    // Only an ASCII letter counts, standing alone or followed by ":", ":\" or ":/". Examples: "d:"
    // gives 'D', while "DE" and "1:" give none.
    if (c.unicode() >= 128 || !c.isLetter())
        return std::nullopt;
    const QString rest = drive.mid(1);
    if (rest.isEmpty() || rest == QLatin1String(":") || rest == QLatin1String(":\\") || rest == QLatin1String(":/"))
        return c.toUpper();
    return std::nullopt;
}

QString driveFolder(const QString &drive)
{
    if (auto letter = driveLetter(drive))
        return *letter == QLatin1Char('C') ? QStringLiteral("/") : ProgramSettings::driveFolder(*letter);
    if (drive.startsWith(QLatin1Char('/')))
        return drive;
    return QString();
}

QString driveOfPath(const QString &path)
{
    const std::vector<MountEntry> mounts = currentMounts();
    auto mountPointOf = [&](const QString &p) -> QString {
        // A path that does not exist has no canonical form, so its absolute path is matched
        // instead.
        QString real = QFileInfo(p).canonicalFilePath();
        if (real.isEmpty())
            real = QFileInfo(p).absoluteFilePath();
        auto m = mountOf(mounts, real);
        return m ? m->mountPoint : QString();
    };
    const QString mount = mountPointOf(path);
    // Example: with E=/mnt/usb in [Drives] and /mnt/usb mounted on its own, "/mnt/usb/data" gives
    // "E"; without that entry it gives "/mnt/usb". A path on the root filesystem, or on no known
    // mount, gives "C".
    if (mount.isEmpty() || mount == mountPointOf(QStringLiteral("/")))
        return QStringLiteral("C");
    for (const auto &[letter, folder] : ProgramSettings::drives())
        if (letter != QLatin1Char('C') && mountPointOf(folder) == mount)
            return QString(letter);
    return mount;
}

QString formatDiskSerial(quint32 serial)
{
    // Field width 30, base 16, padded with '0', then upper-cased. Example: serial 0xabcd gives 26
    // zeros followed by "ABCD".
    return QStringLiteral("%1").arg(serial, 30, 16, QLatin1Char('0')).toUpper();
}

TOrvoDriveType driveTypeOf(const QString &fsType, bool removableDevice)
{
    static const QStringList remote = {
        QStringLiteral("nfs"),   QStringLiteral("nfs4"),  QStringLiteral("cifs"),       QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("sshfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("9p"),
    };
    // The checks run in this order and match case-sensitively, so a removable device holding an
    // nfs, iso9660 or tmpfs filesystem is reported by that type instead.
    if (remote.contains(fsType))
        return DrRemote;
    if (fsType == QLatin1String("iso9660") || fsType == QLatin1String("udf"))
        return DrCdRom;
    if (fsType == QLatin1String("tmpfs") || fsType == QLatin1String("ramfs"))
        return DrRamDisk;
    if (removableDevice)
        return DrRemovable;
    return DrFixed;
}

// 3 is C's number, counting A as 1. The sizes stay zero until Drive or UnitSize is assigned.
TOrvoDiskInfo::TOrvoDiskInfo() : m_drive(QStringLiteral("C")), m_driveNumber(3)
{
    readVolumeInformation();
    // The type and the drive number follow the drive from the start, so that
    // both describe C rather than whatever drive happens to be current.
    determineDriveType();
}

void TOrvoDiskInfo::SetEdit(QObject *edit)
{
    m_edit = edit;
}

void TOrvoDiskInfo::SetDriveType(TOrvoDriveType)
{
    determineDriveType();
    readVolumeInformation();
}

void TOrvoDiskInfo::SetDrive(const QString &value)
{
    // The comparison is made on the raw text, so "c" differs from "C" and runs the whole refresh,
    // only to end on the same drive.
    if (value == m_drive)
        return;
    m_drive = value.startsWith(QLatin1Char('/')) ? value : value.toUpper();
    readVolumeInformation();
    determineDriveType();
    readVolumeInformation();
    const auto letter = driveLetter(m_drive);
    // Example: 'D' gives 68 - 65 + 1 = 4.
    m_driveNumber = letter ? letter->unicode() - 'A' + 1 : 0;
    computeSizes();
}

void TOrvoDiskInfo::SetUnitSize(TUnitSize value)
{
    m_unitSize = value;
    computeSizes();
}

void TOrvoDiskInfo::readVolumeInformation()
{
    try {
        const std::optional<VolumeInformation> v = queryVolume(existingFolder(m_drive));
        // A drive that cannot be read (no such drive, no medium) describes
        // nothing rather than keep the values of another drive.
        m_diskLabel = v ? v->label : QString();
        m_diskSerial = v ? formatDiskSerial(v->serial) : QString();
        m_fileSystem = v ? v->fileSystem : QString();
        m_driveFlags = v ? v->flags : 0;
        // Every read, an empty one included, is pushed to the Edit object for as long as that
        // object lives.
        if (m_edit)
            m_edit->setProperty("text", m_diskSerial);
    } catch (const std::exception &) {
        ShowError({QStringLiteral("Erro Obtendo informações do disco local")});
    }
}

void TOrvoDiskInfo::determineDriveType()
{
    const QString folder = existingFolder(m_drive);
    if (folder.isEmpty()) {
        m_driveType = DrNotExits;
        return;
    }
    const auto mount = mountOf(currentMounts(), folder);
    // A folder that exists but has no mount entry gives DrIndetermined.
    m_driveType = mount ? driveTypeOf(mount->fsType, isRemovableDevice(mount->device)) : DrIndetermined;
}

void TOrvoDiskInfo::computeSizes()
{
    double size = 0;
    double free = 0;
    const QString folder = existingFolder(m_drive);
    struct statvfs fs {};
    if (!folder.isEmpty() && ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0) {
        // The free space counts f_bavail, the blocks open to unprivileged users, so blocks
        // reserved for root show up as used in VDiskUse.
        size = double(fs.f_blocks) * double(fs.f_frsize);
        free = double(fs.f_bavail) * double(fs.f_frsize);
    }
    const int p = int(m_unitSize);
    // The unit's ordinal is the power of 1024. OrvoUnMB is 2, so 10737418240 bytes become 10240;
    // OrvoUnBy divides by nothing.
    if (p > 0) {
        const double divisor = std::pow(1024.0, p);
        size /= divisor;
        free /= divisor;
    }
    m_vDiskSize = size;
    m_vDiskFree = free;
    m_vDiskUse = m_vDiskSize - m_vDiskFree;
}

} // namespace orvo
