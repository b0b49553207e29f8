/*
 * Paints and edits the grid's cells on behalf of TOrvoDBGrid; painting goes to the grid's
 * DrawCell. createEditor builds an editor and records it, with its cell, in m_editor and
 * m_editorIndex, and destroyEditor clears the record. setEditorData fills the editor from the
 * field's text. setModelData turns the text back into a value and hands it to the model: dates go
 * through dateOfTyped and empty text becomes null. While an editor is open, eventFilter handles
 * Enter, Tab and the decimal point, and it reads the grid's m_cellRefused after the commit to
 * decide whether the editor closes.
 */
#include "widgets/grid/CellDelegate.h"

#include "db/DataSet.h"
#include "ui/EventGuard.h"
#include "widgets/grid/GridKeys.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>

namespace orvo {

namespace {

// Dates typed through the mask: day/month/year, the year with two or four
// digits (two digits: the century that puts it within 50 years of today).
QVariant dateOfTyped(const QString &text)
{
    // The separators and mask placeholders are removed only to test for emptiness, so a mask left
    // blank such as "__/__/____" gives a null value.
    QString digits = text;
    digits.remove(QLatin1Char('/')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    if (digits.isEmpty())
        return QVariant();
    const QStringList parts = text.split(QLatin1Char('/'));
    // A text that is not three slash-separated parts goes back as the text itself.
    if (parts.size() == 3) {
        bool okD = false, okM = false, okY = false;
        const int day = parts[0].trimmed().toInt(&okD);
        const int month = parts[1].trimmed().toInt(&okM);
        int year = parts[2].trimmed().toInt(&okY);
        // Only a year of at most two characters is widened. It first takes the current century,
        // then moves back 100 years when it is more than 50 years ahead of now, or forward 100
        // when it is 50 or more behind. With a current year ending in 24, '30' stays in this
        // century, '80' goes to the last one, and '74' stays, being exactly 50 years ahead.
        if (okD && okM && okY && parts[2].trimmed().size() <= 2) {
            const int now = QDate::currentDate().year();
            year += (now / 100) * 100;
            if (year > now + 50)
                year -= 100;
            else if (year <= now - 50)
                year += 100;
        }
        // A failed number, or an impossible day or month, leaves the date invalid, and the text is
        // returned instead.
        const QDate date(year, month, day);
        if (okD && okM && okY && date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    return text; // the field names what it could not read
}

} // namespace

TOrvoDBGrid::CellDelegate::CellDelegate(TOrvoDBGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid)
{
}

void TOrvoDBGrid::CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // save and restore keep the pen, brush and font that DrawCell sets from reaching the next
    // cell.
    painter->save();
    m_grid.DrawCell(*painter, option.rect, index);
    painter->restore();
}

QWidget *TOrvoDBGrid::CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                 const QModelIndex &index) const
{
    TColumn *column = m_grid.ColumnAt(index.column());
    db::TField *field = column ? column->Field() : nullptr;
    // A column without a field gets no editor, so its cell cannot be edited in place.
    if (!field)
        return nullptr;
    QWidget *editor = nullptr;
    // The look-up combo is not editable, so only a listed name can be chosen. It holds the result
    // field's text for each row of the look-up dataset, in row order, and it stays empty when the
    // result field is not found.
    if (field->Lookup() && field->LookupDataSet()) {
        // The names of the lookup dataset; choosing one stores its key.
        auto *combo = new QComboBox(parent);
        db::TDataSet *lookup = field->LookupDataSet();
        if (db::TField *result = lookup->FindField(field->LookupResultField()))
            for (int r = 0; r < lookup->RecordCount(); ++r)
                combo->addItem(result->textOf(lookup->rowValue(r, result), true));
        combo->setMaxVisibleItems(8);
        editor = combo;
    } else if (!column->PickList().isEmpty()) {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(column->PickList());
        combo->setMaxVisibleItems(8);
        editor = combo;
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        // An edit mask takes precedence; a string field's Size limits the text only when the field
        // has no mask.
        if (!field->EditMask().isEmpty())
            line->setInputMask(qtInputMask(field->EditMask()));
        else if (field->DataType() == db::ftString && field->Size() > 0)
            line->setMaxLength(field->Size());
        if (column->ButtonStyle() == cbsEllipsis) {
            // The ellipsis is a trailing action of the line edit. Its click calls the grid's
            // EditButtonClick through guarded, capturing the grid rather than the delegate.
            QAction *button = line->addAction(QIcon(), QLineEdit::TrailingPosition);
            button->setText(QStringLiteral("..."));
            button->setToolTip(QStringLiteral("..."));
            TOrvoDBGrid *grid = &m_grid;
            QObject::connect(button, &QAction::triggered, grid,
                             [grid] { guarded([grid] { grid->EditButtonClick(); }); });
        }
        editor = line;
    }
    editor->setFont(m_grid.font());
    // m_editor is a QPointer, so it also goes null if the editor is deleted by any other route.
    m_editor = editor;
    m_editorIndex = index;
    return editor;
}

void TOrvoDBGrid::CellDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Only the recorded editor clears the record, so a late destroy of an older editor leaves a
    // newer one in place.
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TOrvoDBGrid::CellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The row changing state while the editor's text is written (the
    // edit begins) leaves the text as typed, also when it is refused.
    if (m_grid.m_writingCell)
        return;
    // The text comes from the field, not from the model. A masked date field shows dd/MM/yyyy to
    // fit its mask, and a look-up field shows its display text; an exception leaves the text as
    // far as it was read.
    db::TField *field = m_grid.FieldAt(index.column());
    if (!field)
        return;
    QString text;
    try {
        text = field->AsString();
        if (field->DataType() == db::ftDateTime && !field->EditMask().isEmpty())
            text = field->IsNull() ? QString() : field->AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
        else if (field->Lookup())
            text = field->DisplayText();
    } catch (const std::exception &) {
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A fixed combo whose list lacks the text gets -1 from findText, so no item is selected.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(text);
        // selectAll lets the first key typed replace the value shown.
        line->selectAll();
    }
}

void TOrvoDBGrid::CellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    db::TField *field = m_grid.FieldAt(index.column());
    if (!field)
        return;
    QVariant value;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (!combo->isEditable() && combo->currentIndex() < 0)
            return; // nothing chosen
        value = combo->currentText();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // A line edit counts as changed when the person typed in it, or when its text differs from
        // the field by the grid's fieldDiffers.
        if (!line->isModified() && !m_grid.fieldDiffers(field, line->text()))
            return; // nothing typed
        value = line->text();
        // A masked date field takes dateOfTyped's result: a QDateTime, null for a blank mask, or
        // the text itself when it cannot be read.
        if (field->DataType() == db::ftDateTime && !field->EditMask().isEmpty())
            value = dateOfTyped(line->text());
        else if (value.toString().isEmpty())
            value = QVariant();
    }
    model->setData(index, value, Qt::EditRole);
}

void TOrvoDBGrid::CellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                     const QModelIndex &) const
{
    // The editor covers exactly the cell's rectangle.
    editor->setGeometry(option.rect);
}

bool TOrvoDBGrid::CellDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex index = m_editorIndex;
        // A decimal point typed into a number becomes a comma.
        if (key->text() == QLatin1String(".") && index.isValid() && isDecimalField(m_grid.FieldAt(index.column()))) {
            QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, key->modifiers(), QStringLiteral(","));
            QCoreApplication::sendEvent(editor, &comma);
            return true;
        }
        // Enter writes the cell and moves on like Tab; Tab and Shift+Tab
        // write it and move on or back. A text that the field refuses
        // (its message shown) stays in the editor for correction.
        auto *combo = qobject_cast<QComboBox *>(editor);
        // Enter on a combo whose list is open is left to the combo, which uses it to pick the
        // item.
        const bool enter = isReturn(key) && !(combo && combo->view()->isVisible());
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (enter || tab) {
            // The flag is cleared before the commit and read right after it, so only a refusal
            // during this commit keeps the editor open.
            m_grid.m_cellRefused = false;
            Q_EMIT commitData(editor);
            if (!m_grid.m_cellRefused)
                Q_EMIT closeEditor(editor,
                                   key->key() == Qt::Key_Backtab ? QAbstractItemDelegate::EditPreviousItem
                                                                 : QAbstractItemDelegate::EditNextItem);
            // The key is consumed either way, so a refused Tab does not move the focus either.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace orvo
