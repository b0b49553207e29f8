#include "platform/SiteLock.h"

#include "ui/OrvoError.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvo {

namespace {

// The process's one lock: its descriptor and how many holders share it.
struct Held {
    int fd = -1;
    int holders = 0;
};

Held &held()
{
    static Held h;
    return h;
}

// The count is shared by the threads of the process (an installation on a
// worker thread, the alteration run it starts on another).
QMutex &heldLock()
{
    static QMutex lock;
    return lock;
}

QString holderOf(int fd)
{
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    return n > 0 ? QString::fromLatin1(buffer, int(n)).trimmed() : QString();
}

} // namespace

QString SiteLock::fileOf(const QString &programFolder)
{
    return programFolder + QStringLiteral("/.orvo-update.lock");
}

SiteLock::SiteLock(const QString &programFolder)
{
    const QMutexLocker locked(&heldLock());
    Held &h = held();
    if (h.holders > 0) {
        ++h.holders;
        m_counted = true;
        return;
    }
    QDir().mkpath(programFolder);
    const QByteArray path = QFile::encodeName(fileOf(programFolder));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const QString holder = holderOf(fd);
        ::close(fd);
        if (error != EWOULDBLOCK)
            return;
        throw Error(QStringLiteral("Já há uma atualização em andamento neste local%1 (%2). Aguarde o término dela e "
                                   "tente novamente.")
                        .arg(holder.isEmpty() ? QString() : QStringLiteral(", no processo ") + holder,
                             QString::fromLocal8Bit(path)));
    }
    // Who holds it, for the message of the next one.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    h.fd = fd;
    h.holders = 1;
    m_counted = true;
}

SiteLock::~SiteLock()
{
    const QMutexLocker locked(&heldLock());
    Held &h = held();
    if (!m_counted || --h.holders > 0)
        return;
    ::close(h.fd);
    h.fd = -1;
}

} // namespace orvo
