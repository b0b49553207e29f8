#pragma once

#include <QDialog>
#include <QMdiArea>
#include <QPointer>
#include <QWidget>

#include <type_traits>

namespace orvo {

// The MDI area of the program's main window, where ShowOrCreateChild puts its
// windows; the main window registers it (none until then).
QMdiArea *mdiFrame();
void setMdiFrame(QMdiArea *area);

// The first MDI child of the area, in creation order, whose class name is
// exactly className; null when there is none.
QWidget *findChildWindow(QMdiArea *area, const char *className);
// Sets an MDI child maximised; one that already is stays where it is.
void maximizeChild(QWidget *window);
// Puts a new window into the area as a child that frees itself when closed,
// and shows it (maximised when the window asks for it). Without an area the
// window shows on its own.
void showAsChild(QMdiArea *area, QWidget *window);

// One window per class: when the main window's MDI area holds a window of
// this class (compared by class name), that one is set maximised; otherwise a
// new one is created, stored in Reference and shown. Reference clears itself
// when the window is freed. A dialog class is shown modally instead and the
// call returns when it closes.
//
// Window needs Q_OBJECT and a constructor taking the parent widget.
template <class Window>
Window *ShowOrCreateChild(QPointer<Window> &Reference, QMdiArea *area = mdiFrame())
{
    if (QWidget *existing = findChildWindow(area, Window::staticMetaObject.className())) {
        maximizeChild(existing);
        if (auto *window = qobject_cast<Window *>(existing)) {
            Reference = window;
            return window;
        }
    }
    if constexpr (std::is_base_of_v<QDialog, Window>) {
        auto *window = new Window(area ? area->window() : nullptr);
        Reference = window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->hide();
        window->exec();
        return Reference.data();
    } else {
        auto *window = new Window(nullptr);
        Reference = window;
        showAsChild(area, window);
        return window;
    }
}

} // namespace orvo
