/*
 * Checks ShowOrCreateChild against a real MDI area that is registered as the frame for each test.
 * It covers one window per class held in a QPointer, reuse of an existing window, recreation after
 * a window is closed and freed, and modal display for dialog classes.
 */
#include "ui/ShowOrCreateChild.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvo;

namespace {

class TFirstWindow : public QWidget {
    Q_OBJECT
public:
    explicit TFirstWindow(QWidget *parent = nullptr) : QWidget(parent) {}
};

// A subclass is a class of its own: it gets its own window.
class TFirstWindowSub : public TFirstWindow {
    Q_OBJECT
public:
    explicit TFirstWindowSub(QWidget *parent = nullptr) : TFirstWindow(parent) {}
};

class TSecondWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSecondWindow(QWidget *parent = nullptr) : QWidget(parent) {}
};

class TModalWindow : public QDialog {
    Q_OBJECT
public:
    explicit TModalWindow(QWidget *parent = nullptr) : QDialog(parent) {}
};

class ShowOrCreateChildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.resize(600, 400);
        area.show();
        // A call to ShowOrCreateChild without an area puts the window in the frame registered
        // here. TearDown clears the registration so no later test inherits this area.
        setMdiFrame(&area);
    }
    void TearDown() override { setMdiFrame(nullptr); }

    // A child shown in the area has a QMdiSubWindow as its parent widget; the cast gives null for
    // any other parent.
    QMdiSubWindow *frameOf(QWidget *w) { return qobject_cast<QMdiSubWindow *>(w->parentWidget()); }

    QMdiArea area;
};

} // namespace

TEST_F(ShowOrCreateChildTest, OneWindowPerClass)
{
    QPointer<TFirstWindow> first;
    QPointer<TSecondWindow> second;
    QPointer<TFirstWindowSub> sub;

    TFirstWindow *created = ShowOrCreateChild(first);
    ASSERT_TRUE(created);
    EXPECT_EQ(first.data(), created);
    EXPECT_TRUE(created->isVisible());
    EXPECT_FALSE(frameOf(created)->isMaximized());

    TSecondWindow *secondWindow = ShowOrCreateChild(second);
    EXPECT_EQ(secondWindow, second.data());
    TFirstWindowSub *subWindow = ShowOrCreateChild(sub);
    EXPECT_EQ(subWindow, sub.data());
    // TFirstWindowSub derives from TFirstWindow yet gets a window of its own, so three subwindows
    // exist.
    EXPECT_EQ(area.subWindowList().size(), 3);

    // The class exists: no second window, the first is set maximised.
    EXPECT_EQ(ShowOrCreateChild(first), created);
    EXPECT_EQ(area.subWindowList().size(), 3);
    EXPECT_TRUE(frameOf(created)->isMaximized());
}

TEST_F(ShowOrCreateChildTest, AMaximisedWindowStaysWhereItIs)
{
    QPointer<TFirstWindow> first;
    QPointer<TSecondWindow> second;
    ShowOrCreateChild(second);
    ShowOrCreateChild(first);
    // With this window already maximised, the next call must leave the stacking order and the
    // active subwindow as they are.
    frameOf(first)->showMaximized();
    const QList<QMdiSubWindow *> order = area.subWindowList(QMdiArea::StackingOrder);
    QMdiSubWindow *active = area.activeSubWindow();

    EXPECT_EQ(ShowOrCreateChild(first), first.data());
    EXPECT_EQ(area.subWindowList(QMdiArea::StackingOrder), order);
    EXPECT_EQ(area.activeSubWindow(), active);
    EXPECT_TRUE(frameOf(first)->isMaximized());
    EXPECT_FALSE(frameOf(second)->isMaximized());
    EXPECT_EQ(area.subWindowList().size(), 2);
}

TEST_F(ShowOrCreateChildTest, AClosedWindowIsFreedAndCreatedAgain)
{
    QPointer<TFirstWindow> first;
    ShowOrCreateChild(first);
    frameOf(first)->close();
    // Closing only schedules deletion. Flushing the deferred deletes frees the window, so the
    // QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());

    EXPECT_TRUE(ShowOrCreateChild(first));
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST_F(ShowOrCreateChildTest, ADialogClassIsShownModallyAndReturnsWhenClosed)
{
    QPointer<TModalWindow> modal;
    bool wasModal = false;
    // The call does not return while the dialog is open, so this zero-delay timer runs inside its
    // event loop. It records whether the new dialog is the active modal widget, then accepts it so
    // that ShowOrCreateChild can return.
    QTimer::singleShot(0, [&] {
        wasModal = QApplication::activeModalWidget() == modal.data() && modal;
        if (modal)
            modal->accept();
    });
    ShowOrCreateChild(modal);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(modal.isNull()); // freed when closed
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

#include "ShowOrCreateChildTest.moc"
