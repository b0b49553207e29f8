/*
 * Runs a job on its own QThread and routes the job's user-interface calls to the thread that owns
 * the BackgroundWork object. start() installs a ForwardingUserInterface as the job's ui(), catches
 * what the job throws into m_error or m_aborted, and queues ended() for when the thread finishes.
 * ended() deletes the thread, drops the object from a process-wide list and emits finished().
 * waitForEnd() runs a local event loop so forwarded questions and posts keep being served, and the
 * shared list lets stopAllAndWait() reach every running job.
 */
#include "ui/BackgroundWork.h"

#include "ui/Abort.h"
#include "ui/UserInterface.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QThread>

namespace orvo {

namespace {

// Shared by every BackgroundWork of the process and always touched under runningLock(), because
// anyRunning() may be asked from any thread.
QList<BackgroundWork *> &runningList()
{
    static QList<BackgroundWork *> list;
    return list;
}

QMutex &runningLock()
{
    static QMutex lock;
    return lock;
}

// The job's interface: questions go to the window thread's interface and the
// job waits for the answer; status and progress go there without waiting.
class ForwardingUserInterface : public UserInterface {
public:
    explicit ForwardingUserInterface(BackgroundWork &work) : m_work(work) {}

    Answer ask(const Dialog &dialog) override
    {
        return onWindowThread<Answer>([&] { return ui().ask(dialog); });
    }
    std::optional<QString> input(const InputRequest &request) override
    {
        return onWindowThread<std::optional<QString>>([&] { return ui().input(request); });
    }
    std::optional<QString> chooseOpenFile(const OpenFileRequest &request) override
    {
        return onWindowThread<std::optional<QString>>([&] { return ui().chooseOpenFile(request); });
    }
    void status(const QString &text) override
    {
        // The text is captured by value because the job goes on without waiting for the window
        // thread to run this.
        m_work.post([text] { ui().status(text); });
    }
    void progress(qint64 done, qint64 total) override
    {
        m_work.post([done, total] { ui().progress(done, total); });
    }

private:
    template <typename T, typename F>
    T onWindowThread(F question)
    {
        // BlockingQueuedConnection runs the lambda on m_work's thread and holds the job until it
        // returns. That wait is why answer and error may be captured by reference. An exception
        // from the window-side dialog is rethrown here, in the job, as if the job had raised it.
        T answer{};
        std::exception_ptr error;
        QMetaObject::invokeMethod(
            &m_work,
            [&] {
                try {
                    answer = question();
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error)
            std::rethrow_exception(error);
        return answer;
    }

    BackgroundWork &m_work;
};

} // namespace

BackgroundWork::BackgroundWork(QObject *parent) : QObject(parent)
{
}

BackgroundWork::~BackgroundWork()
{
    if (!m_thread)
        return;
    requestStop();
    waitForEnd();
}

bool BackgroundWork::start(Job job)
{
    // The guard lasts until ended() has cleared m_thread, not merely until the job returns.
    if (m_thread)
        return false;
    // The flags are reset so that a previous run's stop, error or abort does not leak into
    // succeeded().
    m_stop = false;
    m_error = nullptr;
    m_aborted = false;
    m_thread = QThread::create([this, job = std::move(job)] {
        ForwardingUserInterface forwarding(*this);
        // The forwarding interface is installed for the job's duration. The previous one is put
        // back whether the job returns or throws, since both catch arms fall through to the
        // restore.
        UserInterface *previous = setThreadUi(&forwarding);
        try {
            job(*this);
        } catch (const EAbort &) {
            // The silent abort is kept apart from m_error, so rethrowError() stays quiet for it.
            m_aborted = true;
        } catch (...) {
            m_error = std::current_exception();
        }
        setThreadUi(previous);
    });
    m_thread->setObjectName(QStringLiteral("orvo-work"));
    // Queued to this object's thread: after everything the job posted.
    connect(m_thread, &QThread::finished, this, &BackgroundWork::ended, Qt::QueuedConnection);
    {
        const QMutexLocker locked(&runningLock());
        runningList().append(this);
    }
    m_thread->start();
    return true;
}

void BackgroundWork::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void BackgroundWork::ended()
{
    // ended() can be reached twice: once through the queued finished connection and once called
    // directly from waitForEnd(). The second call returns here.
    if (!m_thread)
        return;
    // wait() makes sure the thread has fully ended before it is deleted.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    {
        const QMutexLocker locked(&runningLock());
        runningList().removeAll(this);
    }
    Q_EMIT finished();
}

void BackgroundWork::waitForEnd()
{
    if (!m_thread)
        return;
    QEventLoop loop;
    connect(this, &BackgroundWork::finished, &loop, &QEventLoop::quit);
    // Each exec() serves forwarded questions until finished() quits the loop. If the thread has
    // already finished, its pending posts and the queued ended() are delivered in order first, and
    // the direct ended() call is then a no-op.
    while (m_thread) {
        if (m_thread->isFinished()) {
            // What the job posted, then its end, in the order they came.
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
            ended();
            break;
        }
        loop.exec();
    }
}

void BackgroundWork::rethrowError() const
{
    if (m_error)
        std::rethrow_exception(m_error);
}

bool BackgroundWork::anyRunning()
{
    const QMutexLocker locked(&runningLock());
    return !runningList().isEmpty();
}

void BackgroundWork::stopAllAndWait()
{
    // The list is copied under the lock and the lock is released before waiting, because ended()
    // takes the same lock. QPointer skips objects deleted meanwhile, and every job is asked to
    // stop before any is waited for.
    QList<QPointer<BackgroundWork>> works;
    {
        const QMutexLocker locked(&runningLock());
        for (BackgroundWork *work : runningList())
            works << work;
    }
    for (BackgroundWork *work : works)
        work->requestStop();
    for (const QPointer<BackgroundWork> &work : works)
        if (work)
            work->waitForEnd();
}

} // namespace orvo
