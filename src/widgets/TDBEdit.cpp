/*
 * Binds a line edit to one dataset field through TFieldDataLink: the link's callbacks show the
 * field and set read-only state and length, typing asks the link to enter edit, and leaving the
 * box or a post writes the text back. m_loading marks text the code sets itself.
 */
#include "widgets/TDBEdit.h"

#include "db/DataSet.h"
#include "ui/EventGuard.h"

#include <QKeyEvent>

namespace orvo {

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link.OnDataChange = [this] { showField(); };
    m_link.OnStateChange = [this] { updateState(); };
    m_link.OnUpdateData = [this] {
        if (db::TField *f = m_link.Field())
            f->SetAsString(text());
    };
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) { guarded([&] { textTyped(t); }); });
    updateState();
}

TDBEdit::~TDBEdit()
{
    // The callbacks are cleared before detaching, so the detach cannot reach showField or
    // updateState of a widget being destroyed.
    m_link.OnDataChange = nullptr;
    m_link.OnStateChange = nullptr;
    m_link.SetDataSource(nullptr);
}

void TDBEdit::showField()
{
    m_loading = true;
    db::TField *f = m_link.Field();
    const QString shown = f ? f->AsString() : QString();
    if (shown != text())
        setText(shown);
    m_loading = false;
    updateState();
}

void TDBEdit::updateState()
{
    db::TField *f = m_link.Field();
    setReadOnly(!m_link.CanModify());
    // A string field with a positive size limits typing to that size; any other field gets 32767.
    setMaxLength((f && f->DataType() == db::ftString && f->Size() > 0) ? f->Size() : 32767);
}

void TDBEdit::textTyped(const QString &typed)
{
    if (m_loading)
        return;
    const int cursor = cursorPosition();
    // Entering edit can reload the field into the box and wipe what was just typed; this puts the
    // typed text and cursor back.
    m_link.EditForTyping([&] {
        if (text() == typed)
            return;
        m_loading = true;
        setText(typed);
        setCursorPosition(cursor);
        m_loading = false;
    });
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.IsModified()) {
        m_link.Reset();
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    // Leaving the box writes the text into the field; a value the field
    // refuses is shown and the text stays for correction.
    guarded([this] { m_link.UpdateRecord(); });
    QLineEdit::focusOutEvent(event);
}

} // namespace orvo
