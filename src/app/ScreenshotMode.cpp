/*
 * Drives unattended picture runs with a single 700 ms timer. Each tick saves and dismisses
 * whatever modal widget is up. Once screenshotModeLoopStarting has been called and two ticks have
 * passed with no modal, it saves the visible main window and quits. All of this shares one
 * function-static State that holds the folder, the picture counter and the loop flag.
 */
#include "app/ScreenshotMode.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace orvo {

namespace {

struct State {
    QString folder;
    int count = 0;
    bool loopRunning = false;
    // Counts the ticks since the last modal was closed.
    int settledTicks = 0;
};

State &state()
{
    static State s;
    return s;
}

void save(QWidget *w)
{
    State &s = state();
    // Keeps only the part after the last "::", so "orvo::TMains" gives "TMains".
    const QString className = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
    const QString file =
        QStringLiteral("%1/%2-%3.png").arg(s.folder).arg(++s.count, 2, 10, QLatin1Char('0')).arg(className);
    w->grab().save(file);
    std::fprintf(stderr, "screenshot: %s\n", qPrintable(QDir::toNativeSeparators(file)));
}

QMainWindow *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMainWindow *>(w); m && m->isVisible())
            return m;
    return nullptr;
}

void tick()
{
    State &s = state();
    if (QWidget *modal = QApplication::activeModalWidget()) {
        save(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        // Closing a modal restarts the wait, so the main window is saved only after two quiet
        // ticks.
        s.settledTicks = 0;
        return;
    }
    if (!s.loopRunning)
        return;
    // Give the windows two ticks to lay themselves out and paint.
    if (++s.settledTicks < 2)
        return;
    if (QMainWindow *m = mainWindow())
        save(m);
    // Quits even when no visible main window was found to save.
    QApplication::quit();
}

} // namespace

bool startScreenshotMode()
{
    const QString folder = qEnvironmentVariable("ORVO_SCREENSHOTS");
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    state().folder = folder;
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, tick);
    timer->start(700);
    return true;
}

void screenshotModeLoopStarting()
{
    state().loopRunning = true;
}

} // namespace orvo
