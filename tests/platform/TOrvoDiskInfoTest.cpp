/*
 * Checks how TOrvoDiskInfo describes a drive on Linux. A letter is mapped to a folder through the
 * [Drives] section of the program settings, or C to the root. A path is taken as it is. The folder
 * is matched to its mount in the parsed mount table, and the type, serial, label, file system and
 * sizes come from that mount, from the udev and sysfs folders, and from statvfs. The helper
 * functions are tested on their own inputs, several of them against folder layouts built in a
 * temporary directory. The object tests run in DrivesFixture, which gives each test a fresh
 * environment and a dialog recorder. Expected serials come from serialOf, which formats the
 * statvfs file system id the same way.
 */
#include "platform/TOrvoDiskInfo.h"
#include "platform/IniFile.h"
#include "platform/MountTable.h"
#include "platform/ProgramSettings.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/statvfs.h>

using namespace orvo;

namespace {

// The expected serial for a folder: the low 32 bits of the statvfs file system id, in the
// production format. It is an empty string when statvfs fails, as it does for a missing folder.
QString serialOf(const QString &folder)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return QString();
    return formatDiskSerial(quint32(fs.f_fsid & 0xFFFFFFFFu));
}

// Points the settings' [Drives] letters at folders for the test's lifetime.
class DrivesFixture : public ::testing::Test {
protected:
    // Makes the settings file's folder before writing, in case it does not exist yet. The letter
    // becomes a key under [Drives] whose value is the folder.
    void mapDrive(const QString &letter, const QString &folder)
    {
        QDir().mkpath(QFileInfo(ProgramSettings::fileName()).absolutePath());
        IniFile(ProgramSettings::fileName()).WriteString(QStringLiteral("Drives"), letter, folder);
    }
    // Members are built in declaration order, so the environment exists before the recorder, and
    // the recorder exists before ScopedUi takes it.
    test::TestEnvironment env;
    test::ScriptedUserInterface dialogs;
    ScopedUi installed{dialogs};
};

} // namespace

// The serial is the 32-bit value in upper-case hex, left-padded with zeros to 30 characters.
// 0x1A2B3C4D gives 22 zeros then 1A2B3C4D, and lower-case input digits come out upper-case.
TEST(DiskSerial, ThirtyUpperCaseHexDigits)
{
    EXPECT_EQ(formatDiskSerial(0x1A2B3C4D), QString(22, QLatin1Char('0')) + QStringLiteral("1A2B3C4D"));
    EXPECT_EQ(formatDiskSerial(0), QString(30, QLatin1Char('0')));
    EXPECT_EQ(formatDiskSerial(0xabcdef01), QString(22, QLatin1Char('0')) + QStringLiteral("ABCDEF01"));
}

// Network types and fuse.sshfs read as remote. iso9660 and udf read as CD-ROM, even when the
// device is removable. tmpfs and ramfs read as RAM disks. ext4 is fixed or removable according to
// the device flag, and overlay reads as fixed.
TEST(DriveType, FromFileSystemAndDevice)
{
    struct Case {
        const char *fsType;
        bool removable;
        TOrvoDriveType expected;
    } cases[] = {
        {"ext4", false, DrFixed},    {"ext4", true, DrRemovable}, {"vfat", true, DrRemovable},
        {"nfs4", false, DrRemote},   {"cifs", false, DrRemote},   {"fuse.sshfs", false, DrRemote},
        {"9p", false, DrRemote},     {"iso9660", true, DrCdRom},  {"udf", false, DrCdRom},
        {"tmpfs", false, DrRamDisk}, {"ramfs", false, DrRamDisk}, {"overlay", false, DrFixed},
    };
    for (const Case &c : cases)
        EXPECT_EQ(driveTypeOf(QString::fromLatin1(c.fsType), c.removable), c.expected) << c.fsType;
}

// Optional fields run up to a lone dash, followed by the file system type and the source. The
// device is the major:minor field, and the octal escape \040 in a mount point decodes to a space.
// The garbage line is skipped, so five lines give four entries.
TEST(MountTable, ParsesMountInfoAndFindsTheMountOfAPath)
{
    const QByteArray text = "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                            "40 28 8:17 / /mnt/my\\040disk rw - vfat /dev/sdb1 rw\n"
                            "41 28 0:40 / /mnt/data rw master:2 unbindable - nfs4 srv:/export rw\n"
                            "garbage line\n"
                            "42 41 0:41 / /mnt/data rw - tmpfs tmpfs rw\n";
    const std::vector<MountEntry> mounts = parseMountInfo(text);
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[1].mountPoint, QStringLiteral("/mnt/my disk"));
    EXPECT_EQ(mounts[1].device, QStringLiteral("8:17"));
    EXPECT_EQ(mounts[2].fsType, QStringLiteral("nfs4"));
    EXPECT_EQ(mounts[2].source, QStringLiteral("srv:/export"));

    // The chosen mount is the one whose mount point equals the path or is a folder prefix of it
    // ending at a slash. When two mounts share a mount point, the one listed later is chosen.
    struct Case {
        const char *path;
        const char *mountPoint;
        const char *fsType;
    } cases[] = {
        {"/", "/", "ext4"},
        {"/home/x", "/", "ext4"},
        {"/mnt/my disk/a/b", "/mnt/my disk", "vfat"},
        {"/mnt/data", "/mnt/data", "tmpfs"}, // the later mount hides the earlier
        {"/mnt/data2/x", "/", "ext4"},       // a longer name is not inside /mnt/data
    };
    for (const Case &c : cases) {
        auto m = mountOf(mounts, QString::fromUtf8(c.path));
        ASSERT_TRUE(m) << c.path;
        EXPECT_EQ(m->mountPoint, QString::fromUtf8(c.mountPoint)) << c.path;
        EXPECT_EQ(m->fsType, QString::fromUtf8(c.fsType)) << c.path;
    }
}

// volumeLabelOf looks in the by-label folder for the link that points at the device and decodes
// its name, with \x20 becoming a space. A device with no link, or a source such as tmpfs that is
// not a path, has no label.
TEST(MountTable, LabelsAndRemovableDevicesFromTheirFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // A device node stand-in and its label link, as udev lays them out.
    QDir().mkpath(root + QStringLiteral("/dev/disk/by-label"));
    QFile(root + QStringLiteral("/dev/sdb1")).open(QIODevice::WriteOnly);
    QFile(root + QStringLiteral("/dev/sda1")).open(QIODevice::WriteOnly);
    QFile::link(root + QStringLiteral("/dev/sdb1"), root + QStringLiteral("/dev/disk/by-label/PEN\\x20DRIVE"));
    EXPECT_EQ(volumeLabelOf(root + QStringLiteral("/dev/sdb1"), root + QStringLiteral("/dev/disk/by-label")),
              QStringLiteral("PEN DRIVE"));
    EXPECT_EQ(volumeLabelOf(root + QStringLiteral("/dev/sda1"), root + QStringLiteral("/dev/disk/by-label")),
              QString());
    EXPECT_EQ(volumeLabelOf(QStringLiteral("tmpfs"), root + QStringLiteral("/dev/disk/by-label")), QString());

    // A partition's "removable" is that of its disk.
    QDir().mkpath(root + QStringLiteral("/sys/devices/sdb/sdb1"));
    QDir().mkpath(root + QStringLiteral("/sys/devices/sda/sda1"));
    QDir().mkpath(root + QStringLiteral("/sys/dev/block"));
    // An ASSERT inside the lambda returns only from the lambda, so a failed open is reported and
    // the test goes on.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(root + QStringLiteral("/sys/devices/sdb/removable"), "1\n");
    write(root + QStringLiteral("/sys/devices/sda/removable"), "0\n");
    // The links in sys/dev/block are named major:minor and point into the devices tree. A
    // partition's link leads to a folder inside its disk's folder, and a whole disk's link leads
    // to the disk folder.
    QFile::link(root + QStringLiteral("/sys/devices/sdb/sdb1"), root + QStringLiteral("/sys/dev/block/8:17"));
    QFile::link(root + QStringLiteral("/sys/devices/sda/sda1"), root + QStringLiteral("/sys/dev/block/8:1"));
    QFile::link(root + QStringLiteral("/sys/devices/sdb"), root + QStringLiteral("/sys/dev/block/8:16"));
    const QString sys = root + QStringLiteral("/sys/dev/block");
    // sdb1 has no removable file of its own, so its disk's file is read; 8:16 reaches that file
    // directly.
    EXPECT_TRUE(isRemovableDevice(QStringLiteral("8:17"), sys));
    EXPECT_TRUE(isRemovableDevice(QStringLiteral("8:16"), sys));
    EXPECT_FALSE(isRemovableDevice(QStringLiteral("8:1"), sys));
    EXPECT_FALSE(isRemovableDevice(QStringLiteral("0:45"), sys)); // no block device behind it
    EXPECT_FALSE(isRemovableDevice(QStringLiteral("9:9"), sys));
}

// driveLetter accepts a single letter of either case, optionally followed by a colon or a colon
// and backslash, and returns it upper-cased; anything else has no letter. driveFolder maps C to
// the root, any other letter to its [Drives] entry or to an empty string when it is unlisted, and
// returns a path unchanged.
TEST_F(DrivesFixture, DriveTextsNameFolders)
{
    mapDrive(QStringLiteral("D"), env.root());
    struct Case {
        QString drive;
        std::optional<QChar> letter;
        QString folder;
    } cases[] = {
        {QStringLiteral("C"), QLatin1Char('C'), QStringLiteral("/")},
        {QStringLiteral("c"), QLatin1Char('C'), QStringLiteral("/")},
        {QStringLiteral("d:"), QLatin1Char('D'), env.root()},
        {QStringLiteral("D:\\"), QLatin1Char('D'), env.root()},
        {QStringLiteral("Q"), QLatin1Char('Q'), QString()}, // not listed
        {QStringLiteral("/mnt/x"), std::nullopt, QStringLiteral("/mnt/x")},
        {QStringLiteral("CD"), std::nullopt, QString()},
        {QString(), std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(driveLetter(c.drive), c.letter) << c.drive.toStdString();
        EXPECT_EQ(driveFolder(c.drive), c.folder) << c.drive.toStdString();
    }
}

// A new object describes drive C, the root, in megabytes. The drive number counts letters from A
// as 1, so C is 3 and E, in a later test, is 5.
TEST_F(DrivesFixture, ConstructionReadsDriveC)
{
    TOrvoDiskInfo disk;
    EXPECT_EQ(disk.Drive(), QStringLiteral("C"));
    EXPECT_EQ(disk.UnitSize(), OrvoUnMB);
    EXPECT_EQ(disk.DriveNumber(), 3);
    EXPECT_EQ(disk.DiskSerial(), serialOf(QStringLiteral("/")));
    EXPECT_EQ(disk.DiskSerial().size(), 30);
    EXPECT_FALSE(disk.FileSystem().isEmpty());
    EXPECT_NE(disk.DriveType(), DrNotExits);
    EXPECT_EQ(disk.VDiskSize(), 0.0); // sizes wait for Drive or UnitSize
    EXPECT_TRUE(dialogs.dialogs.empty());
}

// SetDrive compares the new text with the stored text, not with the drive it names. C again keeps
// the hand-set serial and the zero size. c is different text, so the drive is read again, stored
// upper-cased, and its sizes are filled.
TEST_F(DrivesFixture, AssigningDriveRecomputesUnlessTheTextIsTheSame)
{
    TOrvoDiskInfo disk;
    disk.SetDiskSerial(QStringLiteral("stored"));
    disk.SetDrive(QStringLiteral("C")); // the same text: nothing happens
    EXPECT_EQ(disk.DiskSerial(), QStringLiteral("stored"));
    EXPECT_EQ(disk.VDiskSize(), 0.0);

    disk.SetDrive(QStringLiteral("c")); // another text, though the same drive
    EXPECT_EQ(disk.Drive(), QStringLiteral("C"));
    EXPECT_EQ(disk.DiskSerial(), serialOf(QStringLiteral("/")));
    EXPECT_GT(disk.VDiskSize(), 0.0);
}

// A listed letter is read through its mapped folder, so its serial is that of the file system
// under env.root(). A path keeps its own case, has drive number 0 and takes its type from the
// mount found for it.
TEST_F(DrivesFixture, ListedLettersAndPathsNameTheirFilesystem)
{
    mapDrive(QStringLiteral("E"), env.root());
    TOrvoDiskInfo disk;
    disk.SetDrive(QStringLiteral("e"));
    EXPECT_EQ(disk.Drive(), QStringLiteral("E"));
    EXPECT_EQ(disk.DriveNumber(), 5);
    EXPECT_EQ(disk.DiskSerial(), serialOf(env.root()));
    EXPECT_NE(disk.DriveType(), DrNotExits);

    // The checks below need /dev/shm to lie on a tmpfs mount, so they are skipped where it does
    // not.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir() || !mountOf(currentMounts(), QStringLiteral("/dev/shm"))
        || mountOf(currentMounts(), QStringLiteral("/dev/shm"))->fsType != QLatin1String("tmpfs"))
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    disk.SetDrive(QStringLiteral("/dev/shm"));
    EXPECT_EQ(disk.Drive(), QStringLiteral("/dev/shm")); // a path keeps its letter case
    EXPECT_EQ(disk.DriveNumber(), 0);
    EXPECT_EQ(disk.DriveType(), DrRamDisk);
    EXPECT_EQ(disk.FileSystem(), QStringLiteral("tmpfs"));
    EXPECT_EQ(disk.DiskSerial(), serialOf(QStringLiteral("/dev/shm")));
}

// An unlisted letter and a missing folder both leave every value empty or zero and report
// DrNotExits, and neither opens a dialog. The drive number is read after the path, the last drive
// set.
TEST_F(DrivesFixture, AMissingDriveDescribesNothingAndSaysNothing)
{
    TOrvoDiskInfo disk;
    for (const QString &drive : {QStringLiteral("Q"), QStringLiteral("/no/such/folder")}) {
        disk.SetDrive(drive);
        EXPECT_EQ(disk.DriveType(), DrNotExits) << drive.toStdString();
        EXPECT_EQ(disk.DiskSerial(), QString());
        EXPECT_EQ(disk.DiskLabel(), QString());
        EXPECT_EQ(disk.FileSystem(), QString());
        EXPECT_EQ(disk.VDiskSize(), 0.0);
        EXPECT_EQ(disk.VDiskUse(), 0.0);
    }
    EXPECT_EQ(disk.DriveNumber(), 0);
    EXPECT_TRUE(dialogs.dialogs.empty());
}

// In bytes, the size is statvfs blocks times fragment size, a whole number. Each larger unit
// divides by 1024 raised to the unit's enum value. Free space can change while the test runs, so
// it is compared within 1e6 bytes scaled to the unit, while used space must equal size minus free
// exactly.
TEST_F(DrivesFixture, SizesFollowTheUnit)
{
    TOrvoDiskInfo disk;
    disk.SetUnitSize(OrvoUnBy);
    const double bytes = disk.VDiskSize();
    const double freeBytes = disk.VDiskFree();
    ASSERT_GT(bytes, 0.0);
    EXPECT_DOUBLE_EQ(disk.VDiskUse(), bytes - freeBytes);
    EXPECT_EQ(bytes, std::floor(bytes)); // a plain byte count

    struct statvfs fs {};
    ASSERT_EQ(::statvfs("/", &fs), 0);
    EXPECT_DOUBLE_EQ(bytes, double(fs.f_blocks) * double(fs.f_frsize));

    const TUnitSize units[] = {OrvoUnKB, OrvoUnMB, OrvoUnGB, OrvoUnTB};
    for (TUnitSize unit : units) {
        disk.SetUnitSize(unit);
        const double divisor = std::pow(1024.0, int(unit));
        EXPECT_DOUBLE_EQ(disk.VDiskSize(), bytes / divisor) << int(unit);
        EXPECT_NEAR(disk.VDiskFree(), freeBytes / divisor, 1e6 / divisor) << int(unit); // free space moves
        EXPECT_DOUBLE_EQ(disk.VDiskUse(), disk.VDiskSize() - disk.VDiskFree());
    }
}

// SetDriveType has no effect, so the type stays the one read from the drive. Label, file system
// and free space keep whatever is assigned, with no check against the disk.
TEST_F(DrivesFixture, StoredValuesAndTheIgnoredDriveType)
{
    TOrvoDiskInfo disk;
    const TOrvoDriveType real = disk.DriveType();
    // Picks a type different from the real one, so an assignment that took effect would show.
    disk.SetDriveType(real == DrCdRom ? DrRemote : DrCdRom);
    EXPECT_EQ(disk.DriveType(), real);

    disk.SetDiskLabel(QStringLiteral("L"));
    disk.SetFileSystem(QStringLiteral("NTFS"));
    disk.SetVDiskFree(7);
    EXPECT_EQ(disk.DiskLabel(), QStringLiteral("L"));
    EXPECT_EQ(disk.FileSystem(), QStringLiteral("NTFS"));
    EXPECT_EQ(disk.VDiskFree(), 7.0);
}

// The edit is any QObject with a text property, and assigning a drive writes the serial into it.
// After the object is deleted, Edit() returns null, and later assignments read the drive without
// touching it.
TEST_F(DrivesFixture, EditReceivesTheSerialUntilItIsDestroyed)
{
    TOrvoDiskInfo disk;
    auto *edit = new QObject;
    edit->setProperty("text", QString());
    disk.SetEdit(edit);
    disk.SetDrive(QStringLiteral("c"));
    EXPECT_EQ(edit->property("text").toString(), disk.DiskSerial());
    delete edit;
    EXPECT_EQ(disk.Edit(), nullptr);
    disk.SetDrive(QStringLiteral("C")); // reads again without the edit
    EXPECT_EQ(disk.DiskSerial().size(), 30);
}

// The root maps to C. A path on its own mount reports that mount point, unless a [Drives] letter
// is mapped to the same folder; then the letter is returned, here R.
TEST_F(DrivesFixture, TheDriveOfAPath)
{
    EXPECT_EQ(driveOfPath(QStringLiteral("/")), QStringLiteral("C"));
    const auto shm = mountOf(currentMounts(), QStringLiteral("/dev/shm"));
    // Needs /dev/shm to be a mount point itself, not a folder on the root file system.
    if (!shm || shm->mountPoint != QLatin1String("/dev/shm"))
        GTEST_SKIP() << "no filesystem of its own at /dev/shm";
    EXPECT_EQ(driveOfPath(QStringLiteral("/dev/shm/x/y")), QStringLiteral("/dev/shm"));
    mapDrive(QStringLiteral("R"), QStringLiteral("/dev/shm"));
    EXPECT_EQ(driveOfPath(QStringLiteral("/dev/shm/x/y")), QStringLiteral("R"));
}
