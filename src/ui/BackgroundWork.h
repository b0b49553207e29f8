#pragma once

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>

class QThread;

namespace orvo {

// Long work of a window (an alteration run, an installation, a package build)
// on a thread of its own, so that the window keeps repainting and answering
// while it goes on.
//
// The job makes on its thread whatever database connections it needs (Qt SQL
// connections belong to the thread that made them) and reports to the window
// through post(), whose functions run on the window's thread in order. A
// question the job asks through ui() is shown by the window's thread while
// the job waits for the answer. requestStop() asks the job to end at its next
// safe point; the job looks at stopRequested() there.
//
// finished() comes on the window's thread after the last posted function; the
// job's error, if any, is then kept for rethrowError() (the silent abort is
// none).
class BackgroundWork : public QObject {
    Q_OBJECT

public:
    using Job = std::function<void(BackgroundWork &)>;

    explicit BackgroundWork(QObject *parent = nullptr);
    // Asks a running job to stop and waits for its end.
    ~BackgroundWork() override;

    // Starts the job; false, doing nothing, while a job is running.
    bool start(Job job);
    // From start until just before finished().
    bool running() const { return m_thread != nullptr; }

    // Any thread.
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }

    // From the job: runs fn on the window's thread, without waiting.
    void post(std::function<void()> fn);

    // Waits for the job's end, letting the window's thread answer the job's
    // questions and repaint meanwhile.
    void waitForEnd();

    // The job's error, once it has finished: rethrown; nothing when it ended
    // well or with the silent abort.
    void rethrowError() const;
    bool failed() const { return m_error != nullptr; }
    // Whether the job ended with the silent abort (its message shown).
    bool aborted() const { return m_aborted; }
    // Whether it ran to its end: no error, no abort, no stop asked.
    bool succeeded() const { return !m_error && !m_aborted && !m_stop; }

    // Whether any job of the process is running (the program's end asks
    // before stopping them), and asking every one to stop and waiting.
    static bool anyRunning();
    static void stopAllAndWait();

Q_SIGNALS:
    void finished();

private:
    void ended();

    QThread *m_thread = nullptr;
    std::atomic<bool> m_stop = false;
    std::exception_ptr m_error;
    bool m_aborted = false;
};

} // namespace orvo
