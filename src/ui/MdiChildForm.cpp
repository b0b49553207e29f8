/*
 * Gives each MDI child the same frame behaviour. When the widget lands in a QMdiSubWindow, that
 * frame's title-bar buttons are set and the frame is re-centred each time it leaves the maximised
 * or minimised state. Closing asks FormClose what to do.
 */
#include "ui/MdiChildForm.h"

#include "ui/EventGuard.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace orvo {

MdiChildForm::MdiChildForm(QWidget *parent) : QWidget(parent)
{
    setWindowState(Qt::WindowMaximized);
}

MdiChildForm::~MdiChildForm() = default;

void MdiChildForm::FormClose(TCloseAction &)
{
}

void MdiChildForm::setDesignSize(int width, int height)
{
    resize(width, height); // a resize forgets the maximised state
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool MdiChildForm::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        adoptFrame();
    return QWidget::event(event);
}

void MdiChildForm::adoptFrame()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // ParentChange can arrive more than once. m_frame stops the same frame from being reconfigured
    // and connected twice.
    if (!sub || sub == m_frame)
        return;
    m_frame = sub;
    // The border icons: system menu and maximise, no minimise.
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                        | Qt::WindowCloseButtonHint);
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [sub](Qt::WindowStates before, Qt::WindowStates now) {
        // Restored: centred in the frame.
        const Qt::WindowStates sized = Qt::WindowMaximized | Qt::WindowMinimized;
        // This acts only on a change from maximised or minimised to normal. qMax keeps the
        // top-left corner visible: a 1000-wide frame in an 800-wide area would sit at x = -100 and
        // is moved to 0.
        if (!(now & sized) && (before & sized) && sub->mdiArea()) {
            const QRect area = sub->mdiArea()->viewport()->rect();
            QRect frame = sub->geometry();
            frame.moveCenter(area.center());
            sub->move(qMax(0, frame.x()), qMax(0, frame.y()));
        }
    });
}

void MdiChildForm::closeEvent(QCloseEvent *event)
{
    // caHide is the default. If FormClose throws, the action it had set so far still decides, and
    // caMinimize closes like caHide.
    TCloseAction action = caHide;
    guarded([&] { FormClose(action); });
    if (action == caNone) {
        event->ignore();
        return;
    }
    if (action == caFree)
        setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

} // namespace orvo
