#include "widgets/TOrvoEdit.h"

#include "ui/EventGuard.h"

#include <QKeyEvent>

namespace orvo {

namespace {
// Whether the focus moves between controls: a menu, a popup or another
// window taking the focus for a while is no entry into or exit from the box.
bool movesFocus(const QFocusEvent *event)
{
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}
} // namespace

TOrvoEdit::TOrvoEdit(QWidget *parent) : QLineEdit(parent)
{
}

TOrvoEdit::~TOrvoEdit() = default;

QColor TOrvoEdit::Color() const
{
    return palette().color(QPalette::Base);
}

void TOrvoEdit::SetColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TOrvoEdit::DoEnter()
{
    if (!m_entered) {
        m_colorBeforeEnter = Color();
        m_entered = true;
    }
    SetColor(focusColor());
}

void TOrvoEdit::DoExit()
{
    if (m_entered) {
        SetColor(m_colorBeforeEnter);
        m_entered = false;
    }
}

void TOrvoEdit::KeyPress(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_usarEnter)
        focusNextPrevChild(true);
    QLineEdit::keyPressEvent(event);
}

void TOrvoEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (movesFocus(event))
        guarded([this] { DoEnter(); });
}

void TOrvoEdit::focusOutEvent(QFocusEvent *event)
{
    if (movesFocus(event))
        guarded([this] { DoExit(); });
    QLineEdit::focusOutEvent(event);
}

void TOrvoEdit::keyPressEvent(QKeyEvent *event)
{
    guarded([&] { KeyPress(event); });
}

} // namespace orvo
