#include "archive/ExtractionBatch.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unordered_map>

namespace orvo {

ExtractionBatch::~ExtractionBatch()
{
    Discard();
}

int ExtractionBatch::CreateTemporary(const QByteArray &folder, mode_t mode, QByteArray &temporary)
{
    // Short names of the program's own: the destination's name may already
    // be as long as the file system allows.
    static std::atomic<unsigned> counter{0};
    static const int pid = int(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "/.orvo-part-%d-%u", pid, counter.fetch_add(1));
        temporary = folder + name;
        const int fd = open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void ExtractionBatch::StartWriteBack(int fd)
{
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int ExtractionBatch::RemoveLeftovers(const QString &folder)
{
    static const QRegularExpression temporaryName(QStringLiteral("^\\.orvo-part-([0-9]{1,10})-[0-9]{1,10}$"));
    int removed = 0;
    QDirIterator it(folder, {QStringLiteral(".orvo-part-*")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QRegularExpressionMatch match = temporaryName.match(it.fileName());
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const long pid = match.captured(1).toLong(&ok);
        // Still running (or not ours to ask): may be a batch in progress.
        if (!ok || pid <= 0 || pid > INT32_MAX || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        const QByteArray name = QFile::encodeName(path);
        if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(name.constData()) == 0)
            ++removed;
    }
    return removed;
}

void ExtractionBatch::Add(Item item)
{
    m_destinations.insert(item.destination);
    m_items.push_back(std::move(item));
}

bool ExtractionBatch::SyncFileSystems(const std::vector<QByteArray> &folders)
{
    // One sync per file system that holds a folder of the batch.
    std::unordered_set<dev_t> synced;
    bool ok = true;
    for (const QByteArray &folder : folders) {
        const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            ok = false;
            continue;
        }
        struct stat info {};
        if (fstat(fd, &info) == 0 && synced.insert(info.st_dev).second && syncfs(fd) != 0)
            ok = false;
        close(fd);
    }
    return ok;
}

void ExtractionBatch::Commit(const std::function<void(const Item &, Status)> &report)
{
    if (m_items.empty())
        return;
    std::vector<QByteArray> folders;
    {
        QSet<QByteArray> seen;
        for (const Item &item : m_items)
            if (!seen.contains(item.folder) && (seen.insert(item.folder), true))
                folders.push_back(item.folder);
    }
    // 1. The data of every file, at once.
    const bool dataSynced = !m_sync || SyncFileSystems(folders);

    // 2. Into place, in archive order (a later file of the same name wins),
    //    then the folders' new entries; a failed file is reported in its turn.
    std::size_t next = 0;
    while (next < m_items.size()) {
        std::size_t end = next;
        Status failure = Placed;
        for (; end < m_items.size(); ++end) {
            Item &item = m_items[end];
            if (!dataSynced) {
                failure = SyncFailed;
                break;
            }
            if ((item.prepare && !item.prepare())
                || rename(item.temporary.constData(), item.destination.constData()) != 0) {
                failure = RenameFailed;
                break;
            }
            item.temporary.clear(); // renamed: nothing to remove any more
        }
        if (end > next && m_sync)
            SyncFileSystems(folders);
        // Reported ones leave the batch before the report, which may raise.
        for (; next < end; ++next) {
            const Item item = m_items[next];
            m_destinations.remove(item.destination);
            m_items[next].temporary.clear();
            report(item, Placed);
        }
        if (end < m_items.size()) {
            const Item item = m_items[next];
            unlink(item.temporary.constData());
            m_items[next].temporary.clear();
            m_destinations.remove(item.destination);
            ++next;
            report(item, failure);
        }
    }
    m_items.clear();
    m_destinations.clear();
}

void ExtractionBatch::Discard()
{
    for (const Item &item : m_items)
        if (!item.temporary.isEmpty())
            unlink(item.temporary.constData());
    m_items.clear();
    m_destinations.clear();
}

} // namespace orvo
