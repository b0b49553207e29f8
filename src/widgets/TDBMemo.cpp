/*
 * Binds a plain-text edit to one dataset field: link callbacks refresh the text and read-only
 * state, any text change asks the link to enter edit, and leaving the memo or a post writes the
 * text back. ReadOnlyMemo can only add to the read-only state the link gives.
 */
#include "widgets/TDBMemo.h"

#include "db/DataSet.h"
#include "ui/EventGuard.h"

#include <QTextCursor>

namespace orvo {

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves on to the next control, as in the platform's memo: a tab
    // character is never typed into the field by leaving the memo.
    setTabChangesFocus(true);
    m_link.OnDataChange = [this] { showField(); };
    m_link.OnStateChange = [this] { updateState(); };
    m_link.OnUpdateData = [this] {
        if (db::TField *f = m_link.Field())
            f->SetAsString(toPlainText());
    };
    // textChanged also fires for changes made by code, which is why showField raises m_loading
    // around setPlainText.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { guarded([this] { textTyped(); }); });
    updateState();
}

TDBMemo::~TDBMemo()
{
    m_link.OnDataChange = nullptr;
    m_link.OnStateChange = nullptr;
    m_link.SetDataSource(nullptr);
}

void TDBMemo::SetReadOnlyMemo(bool readOnly)
{
    m_readOnly = readOnly;
    updateState();
}

void TDBMemo::showField()
{
    db::TField *f = m_link.Field();
    const QString shown = f ? f->AsString() : QString();
    if (shown != toPlainText()) {
        m_loading = true;
        setPlainText(shown);
        m_loading = false;
    }
    updateState();
}

void TDBMemo::updateState()
{
    // Either flag makes it read-only; a modifiable field with ReadOnlyMemo on stays read-only.
    setReadOnly(m_readOnly || !m_link.CanModify());
}

void TDBMemo::textTyped()
{
    if (m_loading || isReadOnly())
        return;
    const QString typed = toPlainText();
    const int cursor = textCursor().position();
    m_link.EditForTyping([&] {
        if (toPlainText() == typed)
            return;
        m_loading = true;
        setPlainText(typed);
        QTextCursor c = textCursor();
        // Clamped to the text length so the restored cursor stays inside the text.
        c.setPosition(qMin(cursor, int(typed.size())));
        setTextCursor(c);
        m_loading = false;
    });
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    guarded([this] { m_link.UpdateRecord(); });
    QPlainTextEdit::focusOutEvent(event);
}

} // namespace orvo
