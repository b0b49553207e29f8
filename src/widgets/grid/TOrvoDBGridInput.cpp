// The keys and the mouse: the framework's steps that the grid extends and
// the Qt events that run them.

#include "widgets/grid/TOrvoDBGrid.h"

#include "db/Query.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "ui/UserInterface.h"
#include "widgets/TDBNavigator.h"
#include "widgets/grid/ColumnsModel.h"
#include "widgets/grid/GridKeys.h"

#include <QKeyEvent>

namespace orvo {

// Runs when focus enters the grid. It acts only when the grid's query has a master whose dataset
// is in Edit or Insert.
void TOrvoDBGrid::DoEnter()
{
    // A detail grid: its master's row must not stay half edited.
    db::TQuery *q = query();
    db::TDataSource *masterSource = q ? q->DataSource() : nullptr;
    db::TDataSet *master = masterSource ? masterSource->DataSet() : nullptr;
    if (!master || (master->State() != db::dsEdit && master->State() != db::dsInsert))
        return;
    Dialog question;
    question.kind = DialogKind::Confirmation;
    question.caption = captions::Confirmation;
    question.text = master->State() == db::dsInsert
        ? QStringLiteral("Deseja confirmar a inserção do novo dado ???")
        : QStringLiteral("Deseja confirmar as alterações nos dados atuais ???");
    question.buttons = {{Answer::Yes, captions::Yes}, {Answer::Cancel, captions::Cancel}};
    // Closing the dialog counts as Cancel, which discards the master's changes.
    question.closeAnswer = Answer::Cancel;
    if (ui().ask(question) == Answer::Yes) {
        master->Post();
        SelectFirstEditableColumn();
        return;
    }
    master->Cancel();
    Dialog warning;
    warning.kind = DialogKind::Warning;
    warning.caption = captions::Warning;
    warning.text = QStringLiteral("Alterações Canceladas ");
    warning.buttons = {{Answer::Ok, captions::Ok}};
    warning.closeAnswer = Answer::Ok;
    ui().ask(warning);
}

// On a pick-list column of a modifiable dataset, puts the dataset into edit and cycles the value.
// OnDblClick runs afterwards in every case.
void TOrvoDBGrid::DblClick()
{
    db::TDataSet *ds = DataSet();
    TColumn *column = ColumnAt(m_selectedColumn);
    if (column && !column->PickList().isEmpty() && ds && ds->Active() && ds->CanModify()) {
        if (ds->State() != db::dsEdit && ds->State() != db::dsInsert)
            ds->Edit();
        CyclePickList();
    }
    if (OnDblClick)
        OnDblClick();
}

// Returns true when the key is used up; keyPressEvent then accepts it and Qt never sees it. Shift
// starts a multi-column sort that KeyUp applies.
bool TOrvoDBGrid::KeyDown(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ShiftModifier)
        m_shiftSort = true;
    TColumn *column = ColumnAt(m_selectedColumn);
    db::TDataSet *ds = DataSet();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_F3:
        if (column && column->ButtonStyle() == cbsEllipsis && OnEditButtonClick) {
            EditButtonClick();
            return true;
        }
        return false;
    case Qt::Key_Insert:
        // The key is used up even when the editor refuses its value and no record is inserted.
        if (editable() && !ctrl) {
            if (finishEditing())
                ds->Insert();
            return true;
        }
        return false;
    case Qt::Key_Delete:
        // Ctrl+Delete deletes the current record, after a confirmation when dgConfirmDelete is
        // set.
        if (ctrl && editable() && !ds->IsEmpty()) {
            if (finishEditing() && (!(m_options & dgConfirmDelete) || ConfirmDeleteRecord()))
                ds->Delete();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (ds && ds->Active() && (ds->State() == db::dsEdit || ds->State() == db::dsInsert)) {
            ds->Cancel();
            return true;
        }
        return false;
    case Qt::Key_Down:
        // Down on the last row, for example current 9 of rowCount 10, appends when canAppend.
        // Otherwise the key is still swallowed, so the cursor stays put.
        if (ds && ds->Active() && currentRecordRow() + 1 >= m_model->rowCount() && !ctrl) {
            if (canAppend())
                ds->Append();
            return true;
        }
        return false;
    // Tab typed into the grid itself (the editor has its own), not the one
    // Qt sends when an editor that had the focus is hidden.
    case Qt::Key_Tab:
        if ((m_options & dgTabs) && !ctrl && hasFocus()) {
            moveNextColumn();
            return true;
        }
        return false;
    case Qt::Key_Backtab:
        if ((m_options & dgTabs) && !ctrl && hasFocus()) {
            movePriorColumn();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TOrvoDBGrid::KeyPress(QKeyEvent *event)
{
    // Qt handles Return first; the grid then moves to the next column.
    if (isReturn(event)) {
        QTableView::keyPressEvent(event);
        moveNextColumn();
        return true;
    }
    if (event->text() != QLatin1String(" "))
        return false;
    TColumn *column = ColumnAt(m_selectedColumn);
    db::TField *field = column ? column->Field() : nullptr;
    db::TDataSet *ds = DataSet();
    // Space acts only when the editor is not always shown and the column, grid and dataset allow
    // changes.
    if ((m_options & dgAlwaysShowEditor) || !field || m_readOnly || column->ReadOnly() || !ds || !ds->Active())
        return false;
    const bool accepts = ds->CanModify();
    // Enters Edit before a toggle or a cycle, so the change lands in an editing state.
    if (ds->State() == db::dsBrowse && accepts)
        ds->Edit();
    if (isLogicalField(field)) {
        // A logical field on a dataset that cannot be modified leaves Space to Qt.
        if (!accepts)
            return false;
        toggleCell();
        moveNextColumn();
        return true;
    }
    if (!column->PickList().isEmpty() && accepts) {
        CyclePickList();
        return true;
    }
    return false;
}

// Releasing any key after a Shift session applies all fields gathered by TitleClick in one
// ApplySort.
void TOrvoDBGrid::KeyUp(QKeyEvent *)
{
    if (!m_shiftSort)
        return;
    m_shiftSort = false;
    ApplySort(m_sortFields);
}

void TOrvoDBGrid::MouseDown(const QModelIndex &pressed, const QModelIndex &before)
{
    // The first click on a cell only selects it.
    if (!pressed.isValid() || pressed != before)
        return;
    db::TField *field = FieldAt(pressed.column());
    db::TDataSet *ds = DataSet();
    // A read-only grid changes nothing, by mouse as by keyboard.
    if (!isLogicalField(field) || !ds || !ds->Active() || m_readOnly || IsDataSetReadOnly())
        return;
    // Only a second click on the same logical cell flips its value.
    toggleCell();
}

// Logical fields get no editor because they are toggled by click or Space. Read-only columns,
// lookups without an active lookup dataset, and memo or blob fields get none either.
bool TOrvoDBGrid::CanEditShow(int column) const
{
    TColumn *c = ColumnAt(column);
    db::TField *field = c ? c->Field() : nullptr;
    if (!field || isLogicalField(field))
        return false;
    if (!editable() || columnReadOnly(column))
        return false;
    if (field->Lookup())
        return field->LookupDataSet() && field->LookupDataSet()->Active();
    return field->DataType() != db::ftMemo && field->DataType() != db::ftBlob;
}

void TOrvoDBGrid::EditButtonClick()
{
    db::TDataSet *ds = DataSet();
    // The dataset enters Edit before the handler runs, so the handler can write to fields.
    if (ds && ds->Active() && ds->State() != db::dsEdit && ds->State() != db::dsInsert)
        ds->Edit();
    if (OnEditButtonClick)
        OnEditButtonClick();
}

void TOrvoDBGrid::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // DoEnter runs only when focus arrives from outside. It does not run when focus returns from
    // an editor, from a popup, or on window activation.
    if (!m_returningFromEditor && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        guarded([this] { DoEnter(); });
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TOrvoDBGrid::keyPressEvent(QKeyEvent *event)
{
    // Order of handling: KeyDown, then KeyPress, then the decimal comma, then Qt.
    bool handled = false;
    guarded([&] {
        handled = KeyDown(event);
        if (!handled)
            handled = KeyPress(event);
    });
    if (handled) {
        event->accept();
        return;
    }
    // A decimal point typed into a number becomes a comma.
    if (event->text() == QLatin1String(".") && isDecimalField(SelectedField()) && CanEditShow(m_selectedColumn)) {
        // A replacement Comma event is sent to Qt, and its accepted state is copied back to the
        // original.
        QKeyEvent comma(event->type(), Qt::Key_Comma, event->modifiers(), QStringLiteral(","));
        QTableView::keyPressEvent(&comma);
        event->setAccepted(comma.isAccepted());
        return;
    }
    QTableView::keyPressEvent(event);
}

void TOrvoDBGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableView::keyReleaseEvent(event);
    // KeyUp runs after Qt's release handling, so a Shift sort applies once the key is up.
    guarded([&] { KeyUp(event); });
}

void TOrvoDBGrid::mousePressEvent(QMouseEvent *event)
{
    // Clicking another row moves the dataset before Qt moves the view. The editor's result is
    // ignored and only the row move counts.
    const QModelIndex pressed = indexAt(event->position().toPoint());
    const QModelIndex before = currentIndex();
    if (event->button() == Qt::LeftButton && pressed.isValid() && pressed.row() != currentRecordRow()) {
        bool moved = false;
        guarded([&] {
            finishEditing();
            moved = moveToRow(pressed.row());
        });
        // A refused move, or one that lands elsewhere, swallows the press: the grid only takes
        // focus.
        if (!moved || currentRecordRow() != pressed.row()) {
            if (!hasFocus())
                setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
    }
    // Qt updates the current index first. MouseDown compares against before, so the first click
    // only selects.
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !pressed.isValid())
        return;
    guarded([&] {
        MouseDown(pressed, before);
        if (OnCellClick)
            OnCellClick(ColumnAt(pressed.column()));
    });
}

void TOrvoDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click counts as a press too.
    const QModelIndex pressed = indexAt(event->position().toPoint());
    const QModelIndex before = currentIndex();
    if (event->button() != Qt::LeftButton || !pressed.isValid()) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // A double click on a different row or cell is handled as a plain press.
    if (pressed.row() != currentRecordRow() || pressed != before) {
        mousePressEvent(event);
        return;
    }
    bool cycled = false;
    guarded([&] {
        MouseDown(pressed, before);
        TColumn *column = ColumnAt(pressed.column());
        cycled = column && !column->PickList().isEmpty();
        DblClick();
    });
    if (!cycled) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // A cycled pick list opens no editor.
    const EditTriggers triggers = editTriggers();
    // The editing triggers are dropped for this one call so that Qt opens no editor, then
    // restored.
    setEditTriggers(triggers & ~(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked));
    QTableView::mouseDoubleClickEvent(event);
    setEditTriggers(triggers);
}

void TOrvoDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The row colours follow the row on screen, not the record.
    repaintAll();
}

} // namespace orvo
