/*
 * Keeps the registered MDI area and the helpers ShowOrCreateChild relies on: finding a child by
 * exact class name, maximising a child through its sub-window frame, and adding a new window as a
 * sub-window that frees itself when closed.
 */
#include "ui/ShowOrCreateChild.h"

#include <QMdiSubWindow>

#include <cstring>

namespace orvo {

namespace {
// A guarded pointer, so mdiFrame returns null once the area is destroyed instead of a dangling
// pointer.
QPointer<QMdiArea> g_frame;

QMdiSubWindow *subWindowOf(QWidget *window)
{
    // Walks up the parents because the sub-window wraps the widget; a window that sits in no frame
    // gives null.
    for (QWidget *w = window; w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    return nullptr;
}
} // namespace

QMdiArea *mdiFrame()
{
    return g_frame.data();
}

void setMdiFrame(QMdiArea *area)
{
    g_frame = area;
}

QWidget *findChildWindow(QMdiArea *area, const char *className)
{
    if (!area)
        return nullptr;
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder)) {
        QWidget *w = sub->widget();
        if (w && std::strcmp(w->metaObject()->className(), className) == 0)
            return w;
    }
    return nullptr;
}

void maximizeChild(QWidget *window)
{
    QWidget *frame = subWindowOf(window);
    if (!frame)
        frame = window;
    if (!frame->isMaximized())
        frame->showMaximized();
}

void showAsChild(QMdiArea *area, QWidget *window)
{
    const bool maximized = window->windowState().testFlag(Qt::WindowMaximized);
    if (!area) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        maximized ? window->showMaximized() : window->show();
        return;
    }
    QMdiSubWindow *sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    maximized ? sub->showMaximized() : sub->show();
}

} // namespace orvo
