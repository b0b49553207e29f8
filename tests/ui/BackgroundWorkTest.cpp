// Long work on a thread of its own: questions answered by the window thread
// while the job waits, posted functions run there in order, a stop asked is
// seen by the job, errors and the silent abort kept for the window.

#include "ui/BackgroundWork.h"
#include "support/ScriptedUserInterface.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "ui/OrvoError.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvo;
using orvo::test::ScriptedUserInterface;

TEST(BackgroundWork, QuestionsGoToTheWindowThreadAndPostsRunThereInOrder)
{
    ScriptedUserInterface dialogs;
    ScopedUi installed(dialogs);
    dialogs.answer(Answer::Yes);
    dialogs.enter(QStringLiteral("segredo"));

    BackgroundWork work;
    QThread *const windowThread = QThread::currentThread();
    QThread *jobThread = nullptr;
    bool confirmed = false;
    std::optional<QString> typed;
    QStringList posted;
    bool postsOnWindowThread = true;
    // The window thread keeps turning while the job runs.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    ASSERT_TRUE(work.start([&](BackgroundWork &self) {
        jobThread = QThread::currentThread();
        confirmed = AskConfirm({QStringLiteral("Continuar?")});
        typed = ui().input({QStringLiteral("Senha"), QStringLiteral("Senha"), QString(), true, {}, {}});
        for (int i = 0; i < 50; ++i)
            self.post([&, i] {
                postsOnWindowThread &= QThread::currentThread() == windowThread;
                posted << QString::number(i);
            });
        QThread::msleep(60);
    }));
    // One job at a time.
    EXPECT_FALSE(work.start([](BackgroundWork &) {}));
    EXPECT_TRUE(work.running());
    EXPECT_TRUE(BackgroundWork::anyRunning());
    QSignalSpy finished(&work, &BackgroundWork::finished);
    work.waitForEnd();

    EXPECT_FALSE(work.running());
    EXPECT_FALSE(BackgroundWork::anyRunning());
    EXPECT_NE(jobThread, windowThread);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(typed, QStringLiteral("segredo"));
    EXPECT_EQ(dialogs.texts(), QStringList({" Continuar?"}));
    ASSERT_EQ(posted.size(), 50);
    EXPECT_EQ(posted.front(), QStringLiteral("0"));
    EXPECT_EQ(posted.back(), QStringLiteral("49"));
    EXPECT_TRUE(postsOnWindowThread);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(work.succeeded());
    // Without a job the window thread's interface is its own again.
    EXPECT_EQ(&ui(), &dialogs);
}

TEST(BackgroundWork, StopErrorsAndTheSilentAbort)
{
    ScriptedUserInterface dialogs;
    ScopedUi installed(dialogs);
    BackgroundWork work;

    // A job that goes on until it is asked to stop.
    int steps = 0;
    work.start([&](BackgroundWork &self) {
        while (!self.stopRequested() && steps < 100000) {
            ++steps;
            QThread::msleep(1);
        }
    });
    QTimer::singleShot(20, [&] { work.requestStop(); });
    work.waitForEnd();
    EXPECT_LT(steps, 100000);
    EXPECT_FALSE(work.succeeded());
    EXPECT_FALSE(work.failed());

    // An error is kept for the window; the next job starts clean.
    work.start([](BackgroundWork &) { throw Error(QStringLiteral("O disco está cheio")); });
    work.waitForEnd();
    EXPECT_TRUE(work.failed());
    try {
        work.rethrowError();
        ADD_FAILURE() << "no error rethrown";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("O disco está cheio"));
    }

    // A failure told through the seam, then the silent abort.
    work.start([](BackgroundWork &) { FailWith({QStringLiteral("Versão incompatível")}); });
    work.waitForEnd();
    EXPECT_TRUE(work.aborted());
    EXPECT_FALSE(work.failed());
    EXPECT_FALSE(work.succeeded());
    EXPECT_EQ(dialogs.texts(), QStringList({" Versão incompatível"}));
    EXPECT_NO_THROW(work.rethrowError());

    // Destroyed while running: asked to stop and waited for.
    bool stopped = false;
    {
        BackgroundWork leaving;
        leaving.start([&](BackgroundWork &self) {
            while (!self.stopRequested())
                QThread::msleep(1);
            stopped = true;
        });
    }
    EXPECT_TRUE(stopped);
}

TEST(BackgroundWork, WhatTheJobPostedComesBeforeItsEnd)
{
    // The job has ended before the window thread waits: its posts and its
    // end are still taken in order.
    BackgroundWork work;
    QStringList seen;
    QObject::connect(&work, &BackgroundWork::finished, [&] { seen << QStringLiteral("fim"); });
    work.start([&](BackgroundWork &self) {
        for (int i = 0; i < 3; ++i)
            self.post([&, i] { seen << QString::number(i); });
    });
    QThread::msleep(100);
    work.waitForEnd();
    EXPECT_EQ(seen, QStringList({"0", "1", "2", "fim"}));
    EXPECT_FALSE(work.running());
}
