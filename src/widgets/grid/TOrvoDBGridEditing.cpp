// The grid's current row and cell, and the editors of its cells.

#include "widgets/grid/TOrvoDBGrid.h"

#include "ui/EventGuard.h"
#include "widgets/grid/CellDelegate.h"
#include "widgets/grid/ColumnsModel.h"

#include <QScopedValueRollback>

namespace orvo {

// Sets the view's current cell to the dataset's row. Rows outside 0..rowCount()-1, such as -1 for
// an empty dataset, clear the selection instead.
void TOrvoDBGrid::followDataSet(int row)
{
    // Holds m_following true until return. currentChanged, which setCurrentIndex reaches, then
    // sees that the move came from the dataset and queues no second follow.
    QScopedValueRollback<bool> following(m_following, true);
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        // Clamps the remembered column into the shown columns. With 4 shown columns and 6
        // remembered, column 3 is used; with none shown, column 0 is used.
        const int column = qBound(0, m_selectedColumn, qMax(0, shownColumnCount() - 1));
        const QModelIndex target = cell(row, column);
        if (target.isValid() && currentIndex() != target)
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        if (target.isValid())
            scrollTo(target);
    }
    repaintAll();
}

// Asks the source to move and then makes the view follow the row the dataset actually ended on,
// which differs from row when the move is refused. The source's answer is returned.
bool TOrvoDBGrid::moveToRow(int row)
{
    if (row == currentRecordRow())
        return true;
    const bool moved = m_model->source().setCurrentRow(row);
    followDataSet(currentRecordRow());
    return moved;
}

void TOrvoDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Keeps the last valid column so that followDataSet and the column moves can still use it when
    // the view has no current index.
    if (current.isValid())
        m_selectedColumn = current.column();
    if (!m_following && current.isValid() && current.row() != currentRecordRow()) {
        // The view moved by itself (rows inserted or removed around it): it
        // goes back to the dataset's row once the change is over. Moves of
        // the person reach the dataset first (moveCursor, mousePressEvent).
        QMetaObject::invokeMethod(
            this, [this] { followDataSet(currentRecordRow()); }, Qt::QueuedConnection);
    }
    // Redraws the focus frame that DrawCell puts around the current cell.
    viewport()->update();
}

// Only moves that change the row are taken over. The open editor must accept its value before the
// dataset moves. If it refuses, the cursor stays on the dataset's row at the old column: Down from
// row 2, column 3, gives cell(2, 3).
QModelIndex TOrvoDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    const QModelIndex current = currentIndex();
    if (!target.isValid() || !current.isValid() || target.row() == current.row())
        return target;
    bool moved = false;
    guarded([&] {
        if (finishEditing())
            moved = moveToRow(target.row());
    });
    const int row = currentRecordRow();
    // With no record row, the invalid index means no move at all.
    return row >= 0 ? cell(row, moved ? target.column() : current.column()) : QModelIndex();
}

bool TOrvoDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Only the current row is edited.
    if (index.isValid() && index.row() != currentRecordRow())
        return false;
    return QTableView::edit(index, trigger, event);
}

QWidget *TOrvoDBGrid::openEditor() const
{
    // An editor whose cell went away with a reset of the rows is the view's
    // no longer.
    QWidget *editor = m_delegate->editor();
    // The editor counts only while the view is in EditingState and its cell still exists.
    return (editor && m_delegate->editorIndex().isValid() && state() == EditingState) ? editor : nullptr;
}

// Called by UpdateLink before a post, so a typed value reaches its field.
void TOrvoDBGrid::commitOpenEditor()
{
    if (QWidget *editor = openEditor())
        commitData(editor);
}

// Returns true when no editor is open. writeCell sets m_cellRefused when the field rejects the
// value; the editor then stays open and callers do not move.
bool TOrvoDBGrid::finishEditing()
{
    QWidget *editor = openEditor();
    if (!editor)
        return true;
    m_cellRefused = false;
    commitData(editor);
    if (m_cellRefused)
        return false;
    // The editor is closed only if the commit left it as the open editor, so it is never closed
    // twice.
    if (openEditor() == editor)
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

// Qt's own Tab and Backtab moves are replaced by NoHint. After the close, the grid's column moves
// run instead; these also cross rows and append.
void TOrvoDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    const bool prior = hint == QAbstractItemDelegate::EditPreviousItem;
    {
        // Focus goes back to the grid while the editor closes; this flag stops focusInEvent from
        // running DoEnter for it.
        QScopedValueRollback<bool> returning(m_returningFromEditor, true);
        QTableView::closeEditor(editor, (next || prior) ? QAbstractItemDelegate::NoHint : hint);
    }
    if (next)
        guarded([this] { moveNextColumn(); });
    else if (prior)
        guarded([this] { movePriorColumn(); });
}

bool TOrvoDBGrid::fieldDiffers(db::TField *field, const QString &text) const
{
    try {
        return field->AsString() != text;
    } catch (const std::exception &) {
        // A field whose text cannot be read counts as different, so the value gets written.
        return true;
    }
}

// Writes only to the current record row of an active dataset. A browsing dataset is put into Edit
// first; if it still is not in Edit or Insert, nothing is written and nothing is refused.
bool TOrvoDBGrid::writeCell(const QModelIndex &index, const QVariant &value)
{
    bool written = false;
    bool writing = false;
    const QScopedValueRollback<bool> writingCell(m_writingCell, true);
    guarded([&] {
        db::TDataSet *ds = DataSet();
        db::TField *field = FieldAt(index.column());
        if (!ds || !ds->Active() || !field || index.row() != currentRecordRow())
            return;
        if (ds->State() == db::dsBrowse)
            ds->Edit();
        if (ds->State() != db::dsEdit && ds->State() != db::dsInsert)
            return;
        // writing is set before SetValue. writing without written can then only mean that SetValue
        // left the lambda early.
        writing = true;
        field->SetValue(value);
        written = true;
    });
    // The field refused the value: its message has been shown.
    if (writing && !written)
        m_cellRefused = true;
    return written;
}

// Ends the edit first; a refused value stops the move. The column comes from the current index, or
// else from the remembered one.
void TOrvoDBGrid::moveNextColumn()
{
    if (!finishEditing())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : m_selectedColumn;
    // With 5 shown columns, column 3 goes to 4. Column 4 goes on to the next row, or to an
    // appended row.
    if (column + 1 < shownColumnCount()) {
        SetSelectedIndex(column + 1);
        return;
    }
    // Past the last column: the first column of the next row, or of a new
    // row after the last one.
    db::TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int row = currentRecordRow();
    if (row + 1 < m_model->rowCount()) {
        // A refused row move leaves the cursor where it was.
        if (!moveToRow(row + 1))
            return;
    } else if (canAppend()) {
        ds->Append();
    } else {
        return;
    }
    SetSelectedIndex(0);
}

// Mirrors moveNextColumn. Column 0 goes to the last column of the row above; on row 0 it stays.
void TOrvoDBGrid::movePriorColumn()
{
    if (!finishEditing())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : m_selectedColumn;
    if (column > 0) {
        SetSelectedIndex(column - 1);
        return;
    }
    const int row = currentRecordRow();
    if (row > 0 && moveToRow(row - 1))
        SetSelectedIndex(shownColumnCount() - 1);
}

} // namespace orvo
