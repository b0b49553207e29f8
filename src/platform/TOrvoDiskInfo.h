#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace orvo {

enum TOrvoDriveType { DrRemovable, DrFixed, DrRemote, DrCdRom, DrRamDisk, DrNotExits, DrIndetermined };

// Unit of the sizes; the ordinal is the power of 1024 that divides byte counts.
enum TUnitSize { OrvoUnBy, OrvoUnKB, OrvoUnMB, OrvoUnGB, OrvoUnTB };

// Drives on Linux. A drive names a mounted filesystem:
// - "C" is the root filesystem;
// - another letter names the folder given for it in the [Drives] section of
//   the program's settings (ProgramSettings);
// - a path ("/mnt/usb", a program's folder) names the filesystem that holds it.

// The letter of a drive text ("d", "D", "D:", "D:\" give 'D'), or none for a
// path or anything else.
std::optional<QChar> driveLetter(const QString &drive);
// The folder whose filesystem the drive names; empty when the drive names
// none (an unlisted letter, an empty text).
QString driveFolder(const QString &drive);
// The drive that names the filesystem holding a path: "C" for the root
// filesystem, else the first letter of [Drives] on the same filesystem, else
// that filesystem's mount point.
QString driveOfPath(const QString &path);

// The volume serial as DiskSerial shows it: 30 upper-case hexadecimal digits,
// zero-padded on the left.
QString formatDiskSerial(quint32 serial);
// Kind of drive from the filesystem type and whether its device is removable.
TOrvoDriveType driveTypeOf(const QString &fsType, bool removableDevice);

// Describes one drive: volume label, serial number, file system, drive type
// and sizes. Reading the volume never stops the program: a drive that cannot
// be read leaves the label, serial and file system empty, and an error while
// reading shows "Erro Obtendo informações do disco local".
class TOrvoDiskInfo {
public:
    // Drive "C", unit megabytes; reads the volume information and the drive
    // type of C. The sizes are computed when Drive or UnitSize is assigned.
    TOrvoDiskInfo();

    // An object with a "text" property (an edit control) that receives
    // DiskSerial each time the volume is read; cleared when it is destroyed.
    QObject *Edit() const { return m_edit.data(); }
    void SetEdit(QObject *edit);

    QString DiskLabel() const { return m_diskLabel; }
    void SetDiskLabel(const QString &value) { m_diskLabel = value; }
    QString DiskSerial() const { return m_diskSerial; }
    void SetDiskSerial(const QString &value) { m_diskSerial = value; }
    QString FileSystem() const { return m_fileSystem; }
    void SetFileSystem(const QString &value) { m_fileSystem = value; }

    TOrvoDriveType DriveType() const { return m_driveType; }
    // The value is ignored: the type is determined again from Drive, and the
    // volume read again.
    void SetDriveType(TOrvoDriveType ignored);

    QString Drive() const { return m_drive; }
    // Nothing happens when the text equals the current one exactly. Otherwise
    // a letter is upper-cased (a path kept as given), the volume information
    // and the drive type are read and the sizes computed.
    void SetDrive(const QString &value);

    quint32 DriveFlags() const { return m_driveFlags; }
    void SetDriveFlags(quint32 value) { m_driveFlags = value; }

    double VDiskSize() const { return m_vDiskSize; }
    void SetVDiskSize(double value) { m_vDiskSize = value; }
    double VDiskFree() const { return m_vDiskFree; }
    void SetVDiskFree(double value) { m_vDiskFree = value; }
    double VDiskUse() const { return m_vDiskUse; }
    void SetVDiskUse(double value) { m_vDiskUse = value; }

    TUnitSize UnitSize() const { return m_unitSize; }
    // Stores the unit, then computes the three sizes.
    void SetUnitSize(TUnitSize value);

    // 1 for A through 26 for Z; 0 for a drive named by a path.
    int DriveNumber() const { return m_driveNumber; }

private:
    void readVolumeInformation();
    void determineDriveType();
    void computeSizes();

    QPointer<QObject> m_edit;
    QString m_diskLabel;
    QString m_diskSerial;
    QString m_fileSystem;
    TOrvoDriveType m_driveType = DrIndetermined;
    QString m_drive;
    quint32 m_driveFlags = 0;
    double m_vDiskSize = 0;
    double m_vDiskFree = 0;
    double m_vDiskUse = 0;
    TUnitSize m_unitSize = OrvoUnMB;
    int m_driveNumber = 0;
};

} // namespace orvo
