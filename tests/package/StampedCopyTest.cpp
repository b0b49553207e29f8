/*
 * Checks CopyFileStamped and MoveFileStamped, which copy a file keeping its bytes, modification
 * time and permissions. Each test writes a patterned source with a fixed time and then checks a
 * plain copy, a set of refused calls that must leave target, folder and source as they were, a
 * running program as a busy target, a move that deletes its source, and a long copy that gives the
 * user interface turns to process events. LockHolder plays another holder of the target or source,
 * with its own descriptor and lock, for as long as it lives.
 */
#include "package/CopyFileStamped.h"
#include "package/PackageTestSupport.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// The 500 milliseconds make the equality checks also prove that the copy keeps fractions of a
// second.
const QDateTime kStamp(QDate(2021, 3, 14), QTime(15, 9, 26, 500));

// Another holder of a file: its own open file description with a lock.
class LockHolder {
public:
    enum Kind { Flock, RecordLock, ReadRecordLock };
    LockHolder(const QString &path, Kind kind)
    {
        // A POSIX read lock needs only read access and a write lock needs write access, so the
        // read kind opens read-only and the others read-write.
        m_fd = ::open(QFile::encodeName(path).constData(), kind == ReadRecordLock ? O_RDONLY : O_RDWR);
        if (kind == Flock) {
            m_locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
        } else {
            // Zero-initialised, l_start and l_len are 0, which locks the whole file.
            struct flock lock {};
            lock.l_type = kind == ReadRecordLock ? F_RDLCK : F_WRLCK;
            lock.l_whence = SEEK_SET;
            m_locked = ::fcntl(m_fd, F_SETLK, &lock) == 0; // a classic POSIX lock, as other programs take
        }
    }
    // Closing the descriptor releases the lock it took.
    ~LockHolder() { ::close(m_fd); }
    // Callers assert this before relying on the lock being there.
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

class StampedCopy : public ::testing::Test {
protected:
    // The default size is 102407 bytes: 50 blocks of 2048 plus 7 left over.
    QString source(const QByteArray &bytes = patternBytes(100 * 1024 + 7))
    {
        return writeStampedFile(env.path("src/prog.exe"), bytes, kStamp);
    }
    TestEnvironment env;
};

} // namespace

TEST_F(StampedCopy, KeepsBytesTimeAndAttributes)
{
    const QByteArray bytes = patternBytes(100 * 1024 + 7); // not a multiple of the 2048-byte block
    const QString from = source(bytes);
    // A program: read-only and executable; both travel with the copy.
    QFile::setPermissions(from, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // The target already exists with other bytes and the current time, so an overwrite that kept
    // nothing would show.
    const QString target = writeStampedFile(env.path("dst/prog.exe"), "old program", QDateTime::currentDateTime());

    ASSERT_TRUE(CopyFileStamped(from, target));
    EXPECT_EQ(readBytes(target), bytes);
    EXPECT_EQ(modificationTime(target), kStamp);
    EXPECT_EQ(QFile::permissions(target), QFile::permissions(from));
    // folderEntries lists hidden names too, so a leftover temporary file would appear here.
    EXPECT_EQ(folderEntries(env.path("dst")), QStringList{"prog.exe"}); // no temporary file left
    EXPECT_EQ(readBytes(from), bytes);                                  // the source stays

    // An empty file, a new target.
    const QString empty = writeStampedFile(env.path("src/vazio.dat"), QByteArray(), kStamp);
    ASSERT_TRUE(CopyFileStamped(empty, env.path("dst/vazio.dat")));
    EXPECT_EQ(QFileInfo(env.path("dst/vazio.dat")).size(), 0);
    EXPECT_EQ(modificationTime(env.path("dst/vazio.dat")), kStamp);
}

TEST_F(StampedCopy, RefusesWithoutTouchingTheTarget)
{
    const QString from = source();
    const QString target = env.path("dst/prog.exe");
    // A folder with a file-like name, used as a source and as a target that are both refused.
    QDir().mkpath(env.path("dst/pasta.exe"));
    struct Case {
        const char *what;
        QString source, target;
        // Returned as shared_ptr<void> so the row type stays plain; null means no holder, and the
        // holder lives until the end of its loop turn.
        std::function<std::shared_ptr<void>()> hold; // keeps the target busy for the call
    } cases[] = {
        {"same text", from, from, nullptr},
        {"same file by another name", from, env.path("src/../src/./prog.exe"), nullptr},
        {"missing source", env.path("src/nada.exe"), target, nullptr},
        {"source is a folder", env.path("dst/pasta.exe"), target, nullptr},
        {"target folder missing", from, env.root() + "/nada/prog.exe", nullptr},
        {"target is a folder", from, env.path("dst/pasta.exe"), nullptr},
        {"target under flock", from, target, [&] { return std::make_shared<LockHolder>(target, LockHolder::Flock); }},
        {"target under a record lock", from, target,
         [&] { return std::make_shared<LockHolder>(target, LockHolder::RecordLock); }},
        {"target read under a record lock", from, target,
         [&] { return std::make_shared<LockHolder>(target, LockHolder::ReadRecordLock); }},
        {"source being written under a lock", from, target,
         [&] { return std::make_shared<LockHolder>(from, LockHolder::RecordLock); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rewritten on every turn so each case starts from the same target bytes.
        writeStampedFile(target, "programa em uso", QDateTime::currentDateTime());
        std::shared_ptr<void> holder = c.hold ? c.hold() : nullptr;
        if (holder) {
            // A lock that failed to be taken would make a refusal prove nothing, so the case stops
            // here.
            ASSERT_TRUE(std::static_pointer_cast<LockHolder>(holder)->locked());
        }
        EXPECT_FALSE(CopyFileStamped(c.source, c.target));
        EXPECT_EQ(readBytes(target), QByteArray("programa em uso"));
        // The folder still holds only its two entries: no temporary file was left by the refused
        // call.
        EXPECT_EQ(folderEntries(env.path("dst")), (QStringList{"pasta.exe", "prog.exe"}));
        EXPECT_EQ(readBytes(from), patternBytes(100 * 1024 + 7));
    }
}

TEST_F(StampedCopy, ARunningProgramIsInUse)
{
    // The sleep program is copied into the temporary folder so the running image is a file the
    // test may overwrite.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleep.isEmpty())
        GTEST_SKIP() << "no sleep program";
    const QString running = env.path("bin/sleep");
    ASSERT_TRUE(QFile::copy(sleep, running));
    QProcess process;
    process.start(running, {QStringLiteral("30")});
    ASSERT_TRUE(process.waitForStarted());
    // Refused while the process runs; its bytes are checked to be untouched once it is gone.
    EXPECT_FALSE(CopyFileStamped(source(), running));
    process.kill();
    // Waiting for the end makes sure the process has exited before the second copy is tried.
    process.waitForFinished();
    EXPECT_EQ(readBytes(running), readBytes(sleep));
    // Once it has ended, the program can be replaced.
    EXPECT_TRUE(CopyFileStamped(source(), running));
}

TEST_F(StampedCopy, MoveDeletesTheSourceButNeverTheOnlyCopy)
{
    const QByteArray bytes = patternBytes(5000);
    QString from = source(bytes);
    ASSERT_TRUE(MoveFileStamped(from, env.path("dst/prog.exe")));
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(readBytes(env.path("dst/prog.exe")), bytes);
    EXPECT_EQ(modificationTime(env.path("dst/prog.exe")), kStamp);

    // A failed move still deletes its source.
    from = source(bytes);
    // The target's folder does not exist, so the move fails, yet the source is expected to be
    // gone.
    EXPECT_FALSE(MoveFileStamped(from, env.root() + "/nada/prog.exe"));
    EXPECT_FALSE(QFile::exists(from));

    // Source and target the same file, by the same or another name: kept.
    for (const QString &same : {env.path("dst/prog.exe"), env.path("dst/../dst/prog.exe")}) {
        // Moving a file onto itself, by either name, succeeds and keeps its bytes.
        EXPECT_TRUE(MoveFileStamped(env.path("dst/prog.exe"), same));
        EXPECT_EQ(readBytes(env.path("dst/prog.exe")), bytes);
    }
    // A missing file moved onto itself fails.
    EXPECT_FALSE(MoveFileStamped(env.path("dst/nada.exe"), env.path("dst/nada.exe")));
}

TEST_F(StampedCopy, WindowsRepaintDuringALongCopy)
{
    struct CountingUi : ScriptedUserInterface {
        // Counts every turn the copy gives the user interface to process its events.
        void processEvents() override { ++turns; }
        int turns = 0;
    } counting;
    ScopedUi installed(counting);
    // 64 MiB is 32768 blocks of 2048 bytes, long enough to expect at least one turn.
    const QByteArray bytes = patternBytes(64 * 1024 * 1024);
    ASSERT_TRUE(CopyFileStamped(source(bytes), env.path("dst/grande.bin")));
    EXPECT_GT(counting.turns, 0);
    EXPECT_EQ(readBytes(env.path("dst/grande.bin")), bytes);
}
