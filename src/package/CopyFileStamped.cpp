#include "package/CopyFileStamped.h"

#include "platform/PathNames.h"
#include "ui/UserInterface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

// The copy goes through one fixed buffer on the stack.
constexpr std::size_t kCopyBlock = 2048;
// Window messages get their turn at most this often (milliseconds), however
// small the blocks.
constexpr qint64 kRepaintInterval = 15;
// The copy's temporary file beside its target; mkostemp fills in the X's.
const QString kTemporaryPrefix = QStringLiteral(".orvo-copy-");
const QString kTemporaryTemplate = kTemporaryPrefix + QStringLiteral("XXXXXX");

class FileHandle {
public:
    explicit FileHandle(int fd = -1) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    void reset(int fd)
    {
        close();
        m_fd = fd;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now; false when the close reported an error (data not written).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// A temporary file that is removed unless it was renamed into place.
class TemporaryName {
public:
    ~TemporaryName()
    {
        if (!path.isEmpty())
            ::unlink(path.constData());
    }
    QByteArray path;
};

bool statPath(const QByteArray &path, struct stat &st)
{
    return ::stat(path.constData(), &st) == 0;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes a lock on the whole open file for as long as it stays open: a record
// lock of its own open file description and a flock lock. False when another
// program holds a conflicting lock.
bool lockWholeFile(int fd, bool exclusive)
{
    struct flock record {};
    record.l_type = exclusive ? F_WRLCK : F_RDLCK;
    record.l_whence = SEEK_SET;
    record.l_start = 0;
    record.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &record) != 0)
        return false;
    return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

bool writeAll(int fd, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= std::size_t(written);
    }
    return true;
}

// Copies everything the source holds until its end; false on a read or
// write error.
bool copyContents(int in, int out)
{
    std::array<char, kCopyBlock> buffer;
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(out, buffer.data(), std::size_t(got)))
            return false;
        if (sinceRepaint.elapsed() >= kRepaintInterval) {
            ui().processEvents();
            sinceRepaint.restart();
        }
    }
}

} // namespace

bool isSameFile(const QString &a, const QString &b)
{
    struct stat first {
    }, second{};
    return statPath(QFile::encodeName(a), first) && statPath(QFile::encodeName(b), second) && sameFile(first, second);
}

bool CopyFileStamped(const QString &source, const QString &target)
{
    if (source == target || source.isEmpty() || target.isEmpty())
        return false;
    const QByteArray sourceName = QFile::encodeName(source);
    const QByteArray targetName = QFile::encodeName(target);

    // The source: a regular file that nobody is writing under a lock.
    FileHandle in(::open(sourceName.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!in.valid())
        return false;
    struct stat sourceStat {};
    if (::fstat(in.get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
        return false;
    if (!lockWholeFile(in.get(), false))
        return false;

    // An existing target must be writable and free of other programs' locks;
    // it stays open and locked until the copy replaces it.
    FileHandle existing;
    struct stat targetStat {};
    if (statPath(targetName, targetStat)) {
        if (sameFile(sourceStat, targetStat) || !S_ISREG(targetStat.st_mode))
            return false;
        existing.reset(::open(targetName.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!existing.valid() || !lockWholeFile(existing.get(), true))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    // The copy, in a temporary file beside the target.
    QString folder = ExtractFileDir(target);
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    removeCopyLeftovers(folder);
    TemporaryName temporary;
    temporary.path = QFile::encodeName(joinPath(folder, kTemporaryTemplate));
    FileHandle out(::mkostemp(temporary.path.data(), O_CLOEXEC));
    if (!out.valid()) {
        temporary.path.clear();
        return false;
    }
    // Held while the copy runs: tells removeCopyLeftovers of another program
    // that this file is no leftover.
    ::flock(out.get(), LOCK_EX | LOCK_NB);
    if (!copyContents(in.get(), out.get()) || ::fsync(out.get()) != 0)
        return false;

    // The source's modification time, through the open handle, then its
    // permissions (the read-only attribute, and with it whether it runs).
    const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStat.st_mtim};
    if (::futimens(out.get(), times) != 0 || ::fchmod(out.get(), sourceStat.st_mode & 0777) != 0)
        return false;
    if (!out.close())
        return false;
    if (::rename(temporary.path.constData(), targetName.constData()) != 0)
        return false;
    temporary.path.clear();
    return true;
}

void removeCopyLeftovers(const QString &folder)
{
    static const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kTemporaryPrefix) + QStringLiteral("[A-Za-z0-9]{6}")));
    const QStringList names =
        QDir(folder).entryList({kTemporaryPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!leftover.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(joinPath(folder, name));
        FileHandle file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat opened {
        }, named{};
        if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        // A copy still running holds its file locked.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::lstat(path.constData(), &named) == 0 && sameFile(opened, named))
            ::unlink(path.constData());
    }
}

bool MoveFileStamped(const QString &source, const QString &target)
{
    // Moving a file onto itself: it is already there, and deleting the
    // "source" would delete the only copy.
    if (source == target ? QFile::exists(source) : isSameFile(source, target))
        return true;
    const bool copied = CopyFileStamped(source, target);
    QFile::remove(source);
    return copied;
}

} // namespace orvo
