/*
 * Builds the grid and keeps its columns, widths and properties in step with the dataset. The
 * constructor wires the model, both headers and the delegate, and ties the source model's row and
 * state signals to followDataSet and repaintAll. Changes to the column layout run three steps in
 * order: finishEditing, so an open editor's text reaches its field, a relayout of the model, then
 * followDataSet to put the current cell back on the dataset's row. ColumnAt and shownColumnCount
 * use the given columns when there are any, otherwise the defaults built from visible fields.
 */
#include "widgets/grid/TOrvoDBGrid.h"

#include "db/Query.h"
#include "db/RecordHelpers.h"
#include "db/Table.h"
#include "ui/EventGuard.h"
#include "widgets/grid/CellDelegate.h"
#include "widgets/grid/ColumnsModel.h"
#include "widgets/grid/IndicatorHeader.h"
#include "widgets/grid/TitleHeader.h"
#include "widgets/grid/UpdateLink.h"

#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace orvo {

TOrvoDBGrid::TOrvoDBGrid(QWidget *parent) : QTableView(parent)
{
    m_multiColorFont = QFont(QStringLiteral("MS Sans Serif"));
    m_multiColorFont.setPixelSize(11);
    m_titleFont = font();
    m_titleFont.setBold(true);

    m_model = std::make_unique<ColumnsModel>(*this);
    m_updateLink = std::make_unique<UpdateLink>(*this);
    m_titleHeader = new TitleHeader(*this);
    m_indicatorHeader = new IndicatorHeader(*this);
    setHorizontalHeader(m_titleHeader);
    setVerticalHeader(m_indicatorHeader);
    setModel(m_model.get());
    m_delegate = new CellDelegate(*this);
    setItemDelegate(m_delegate);

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The minimum matches the default so rows cannot shrink below the font height plus 3; a
    // 13-pixel font gives 16-pixel rows.
    m_indicatorHeader->setDefaultSectionSize(fontMetrics().height() + 3);
    m_indicatorHeader->setMinimumSectionSize(fontMetrics().height() + 3);

    db::DataSetModel &source = m_model->source();
    // A change of the dataset's current row moves the grid's current cell, and a state change
    // repaints, so the indicator mark follows browse, edit and insert.
    connect(&source, &db::DataSetModel::currentRowChanged, this, [this](int row) { followDataSet(row); });
    connect(&source, &db::DataSetModel::stateChanged, this, [this] { repaintAll(); });
    // Widths are computed again after each reset, since the fields and their display widths may
    // have changed.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] { applyWidths(); });
    connect(m_titleHeader, &QHeaderView::sectionPressed, this, [this](int) {
        // A title click takes the focus to the grid; Shift held collects the
        // column for a sort by several columns. Without Shift the click
        // sorts, also when a Shift went down in the grid and came up in a
        // cell's editor (a capital letter typed), out of the grid's sight.
        m_shiftSort = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
    });
    connect(m_titleHeader, &QHeaderView::sectionClicked, this, [this](int section) {
        guarded([this, section] {
            if (OnTitleClick)
                OnTitleClick(ColumnAt(section));
            TitleClick(section);
        });
    });
    // Only resizes the user makes are stored; applyWidths sets m_applyingWidths around its own.
    // The width goes straight into m_width, not through SetWidth, which would call applyWidths
    // again from inside a resize.
    connect(m_titleHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_applyingWidths)
            return;
        if (TColumn *column = ColumnAt(section))
            column->m_width = size;
    });
    // A refused editor text keeps the grid on its current row.
    connect(m_indicatorHeader, &QHeaderView::sectionPressed, this, [this](int row) {
        guarded([this, row] {
            if (finishEditing())
                moveToRow(row);
        });
    });
}

TOrvoDBGrid::~TOrvoDBGrid()
{
    // The link and the model's source drop the data source so no dataset signal reaches a grid
    // being torn down; setModel(nullptr) detaches the view before the model member is destroyed,
    // which happens before the QTableView base destructor runs.
    m_updateLink->SetDataSource(nullptr);
    setModel(nullptr);
    m_model->source().SetDataSource(nullptr);
}

db::TDataSource *TOrvoDBGrid::DataSource() const
{
    return m_model->source().DataSource();
}

void TOrvoDBGrid::SetDataSource(db::TDataSource *source)
{
    // An open editor is written into the old dataset before the switch.
    finishEditing();
    m_updateLink->SetDataSource(source);
    m_model->source().SetDataSource(source);
}

db::TDataSet *TOrvoDBGrid::DataSet() const
{
    db::TDataSource *source = DataSource();
    return source ? source->DataSet() : nullptr;
}

TColumn *TOrvoDBGrid::Column(int index) const
{
    // Only the given columns are counted; default columns are reached through ColumnAt.
    return (index >= 0 && index < int(m_columns.size())) ? m_columns[size_t(index)].get() : nullptr;
}

TColumn *TOrvoDBGrid::AddColumn(const QString &fieldName, const QString &title, int width)
{
    m_columns.push_back(std::make_unique<TColumn>(*this, fieldName));
    TColumn *column = m_columns.back().get();
    // Set on the members directly, not through SetTitle and SetWidth, so the single columnsChanged
    // call below does the relayout.
    column->m_title = title;
    column->m_width = width;
    columnsChanged();
    return column;
}

void TOrvoDBGrid::ClearColumns()
{
    m_columns.clear();
    columnsChanged();
}

int TOrvoDBGrid::shownColumnCount() const
{
    return int(m_columns.empty() ? m_defaultColumns.size() : m_columns.size());
}

TColumn *TOrvoDBGrid::ColumnAt(int column) const
{
    const auto &list = m_columns.empty() ? m_defaultColumns : m_columns;
    return (column >= 0 && column < int(list.size())) ? list[size_t(column)].get() : nullptr;
}

db::TField *TOrvoDBGrid::FieldAt(int column) const
{
    TColumn *c = ColumnAt(column);
    return c ? c->Field() : nullptr;
}

void TOrvoDBGrid::refreshDefaultColumns()
{
    // Always emptied first, so given columns, a closed dataset or no dataset leave no defaults;
    // otherwise one column per visible field, in field order, with no title or width of its own.
    m_defaultColumns.clear();
    if (!m_columns.empty())
        return;
    db::TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    for (db::TField *f : ds->Fields())
        if (f->Visible())
            m_defaultColumns.push_back(std::make_unique<TColumn>(*this, f->FieldName()));
}

void TOrvoDBGrid::columnsChanged()
{
    finishEditing();
    m_model->relayout();
    followDataSet(currentRecordRow());
}

void TOrvoDBGrid::applyWidths()
{
    // The rollback clears the flag on return, so the sectionResized handler ignores only these
    // resizes.
    QScopedValueRollback<bool> applying(m_applyingWidths, true);
    const QFontMetrics cells(font());
    const QFontMetrics titles(m_titleFont);
    // The rows measured for a column's contents: enough for what shows on
    // opening, without walking a long list.
    const int measured = qMin(model() ? model()->rowCount() : 0, 200);
    for (int i = 0; i < shownColumnCount(); ++i) {
        TColumn *column = ColumnAt(i);
        int width = column->Width();
        // A title is never clipped, whatever width the column was given.
        const int title = titles.horizontalAdvance(column->Title()) + 6;
        // Example: a '0' 7 pixels wide and a DisplayWidth of 10 give 7 * 10 + 4 = 74 pixels,
        // raised to the title's width if that is larger; with no field, 10 characters are assumed.
        if (width < 0) {
            db::TField *f = column->Field();
            width = qMax(cells.horizontalAdvance(QLatin1Char('0')) * (f ? f->DisplayWidth() : 10) + 4, title);
        } else {
            // Given widths only grow: a value among the first 200 rows needing more than width
            // minus 8 pixels widens the column.
            width = qMax(width, title);
            // Nor is a value shown in the first rows (fonts wider than the
            // ones the widths were chosen for).
            for (int r = 0; r < measured; ++r)
                width = qMax(width, cells.horizontalAdvance(model()->index(r, i).data().toString()) + 8);
        }
        setColumnWidth(i, width);
    }
}

void TOrvoDBGrid::SetSelectedIndex(int column)
{
    // An out-of-range column is ignored; with no current record only the stored column changes.
    if (column < 0 || column >= shownColumnCount())
        return;
    m_selectedColumn = column;
    const int row = currentRecordRow();
    if (row >= 0)
        selectionModel()->setCurrentIndex(cell(row, column), QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}

QColor TOrvoDBGrid::Color() const
{
    return palette().color(QPalette::Base);
}

void TOrvoDBGrid::SetColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
    repaintAll();
}

void TOrvoDBGrid::SetTitleFont(const QFont &font)
{
    m_titleFont = font;
    // The title header measures its height again with the new font before updateGeometries lays
    // the viewport out around it.
    m_titleHeader->updateGeometry();
    updateGeometries();
    repaintAll();
}

void TOrvoDBGrid::SetSmallIntBool(bool value)
{
    // Switching this changes which 16-bit columns use check images, hence the same steps as
    // columnsChanged.
    m_smallIntBool = value;
    finishEditing();
    m_model->relayout(); // the editors of the 16-bit columns change
    followDataSet(currentRecordRow());
}

void TOrvoDBGrid::SetSelectedColor1(const QColor &color)
{
    m_selectedColor1 = color;
    repaintAll();
}

void TOrvoDBGrid::SetSelectedColor2(const QColor &color)
{
    m_selectedColor2 = color;
    repaintAll();
}

void TOrvoDBGrid::SetMultiColor(bool value)
{
    m_multiColor = value;
    repaintAll();
}

void TOrvoDBGrid::SetMultiColor1(const QColor &color)
{
    m_multiColor1 = color;
    repaintAll();
}

void TOrvoDBGrid::SetMultiColorFont(const QFont &font)
{
    m_multiColorFont = font;
    repaintAll();
}

void TOrvoDBGrid::SetMultiColorFontColor(const QColor &color)
{
    m_multiColorFontColor = color;
    repaintAll();
}

void TOrvoDBGrid::SetTypeCheck(TOrvoCheckMark style)
{
    m_typeCheck = style;
    repaintAll();
}

void TOrvoDBGrid::repaintAll()
{
    // The headers have viewports of their own, which the table's update alone does not repaint.
    viewport()->update();
    m_titleHeader->viewport()->update();
    m_indicatorHeader->viewport()->update();
}

QModelIndex TOrvoDBGrid::cell(int row, int column) const
{
    return m_model->index(row, column);
}

int TOrvoDBGrid::currentRecordRow() const
{
    return m_model->source().currentRow();
}

int TOrvoDBGrid::gridRowOf(int row) const
{
    // The first row of the visible window is the row the view is scrolled
    // to (a row cut at the top, after scrolling to the end, is above it).
    int top = rowAt(0);
    // Example: per-item scrolling at 5 with no moved sections gives top 5, so view row 7 is grid
    // row 7 - 5 + 1 = 3.
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        top = verticalHeader()->logicalIndex(verticalScrollBar()->value());
    return row - (top < 0 ? 0 : top) + 1;
}

bool TOrvoDBGrid::isLogicalField(const db::TField *field) const
{
    return field && (field->DataType() == db::ftBoolean || (m_smallIntBool && field->DataType() == db::ftSmallint));
}

db::TQuery *TOrvoDBGrid::query() const
{
    return qobject_cast<db::TQuery *>(DataSet());
}

bool TOrvoDBGrid::editable() const
{
    db::TDataSet *ds = DataSet();
    // All must hold: the dgEditing option, a grid not read-only, and an open dataset that accepts
    // changes.
    return (m_options & dgEditing) && !m_readOnly && ds && ds->Active() && ds->CanModify();
}

bool TOrvoDBGrid::columnReadOnly(int column) const
{
    TColumn *c = ColumnAt(column);
    db::TField *f = c ? c->Field() : nullptr;
    // A column without a field (closed dataset, unknown name) counts as read-only, as do read-only
    // and calculated fields.
    return !f || c->ReadOnly() || f->ReadOnly() || f->Calculated();
}

bool TOrvoDBGrid::canAppend() const
{
    db::TDataSet *ds = DataSet();
    // editable() already ensures ds is non-null and active before ds->State() is read.
    if (!editable())
        return false;
    // A new row that nothing was typed into yet is not followed by another.
    return !(ds->State() == db::dsInsert && !ds->Modified());
}

void TOrvoDBGrid::SelectFirstEditableColumn()
{
    for (int i = 0; i < shownColumnCount(); ++i)
        if (!columnReadOnly(i)) {
            SetSelectedIndex(i);
            return;
        }
}

void TOrvoDBGrid::CyclePickList()
{
    TColumn *column = ColumnAt(m_selectedColumn);
    db::TField *field = column ? column->Field() : nullptr;
    db::TDataSet *ds = DataSet();
    if (!field || !ds || column->PickList().isEmpty())
        return;
    const QStringList &list = column->PickList();
    // Example: list {A, B, C} and value C: at is 2, so index (2 + 1) % 3 = 0, A, is set. A value
    // not in the list makes indexOf give -1, taken as 0, so B is set.
    const int at = qMax(0, int(list.indexOf(field->AsString())));
    if (ds->State() == db::dsBrowse)
        ds->Edit();
    field->SetAsString(list[(at + 1) % list.size()]);
}

bool TOrvoDBGrid::IsDataSetReadOnly() const
{
    // The selected column is checked first; then a query answers by CanModify, a table by its
    // ReadOnly flag, and any other dataset counts as writable.
    if (columnReadOnly(m_selectedColumn))
        return true;
    db::TDataSet *ds = DataSet();
    if (auto *q = qobject_cast<db::TQuery *>(ds))
        return !q->CanModify();
    if (auto *t = qobject_cast<db::TTable *>(ds))
        return t->ReadOnly();
    return false;
}

void TOrvoDBGrid::toggleCell()
{
    db::TDataSet *ds = DataSet();
    db::TField *field = SelectedField();
    if (!ds || !field)
        return;
    if (ds->State() == db::dsBrowse)
        ds->Edit();
    // If Edit did not bring the dataset into edit or insert, nothing is written.
    if (ds->State() != db::dsEdit && ds->State() != db::dsInsert)
        return;
    const bool truth = IsTrueValue(field->AsString());
    // Boolean fields get the negated truth; 16-bit integer fields get 0 for a true value and 1
    // otherwise. Only the current cell is repainted afterwards.
    if (field->DataType() == db::ftBoolean)
        field->SetValue(!truth);
    else
        field->SetValue(truth ? 0 : 1);
    viewport()->update(visualRect(currentIndex()));
}

QString TOrvoDBGrid::qtInputMask(const QString &editMask)
{
    // The mask is the first ';' section and the blank character the third. Example:
    // "!99/99/9900;1;_" gives "00/00/0099;_": '!' is dropped, each '9' becomes '0', each '0'
    // becomes '9', and '/' stays literal.
    QString mask = editMask.section(QLatin1Char(';'), 0, 0);
    const QString blank = editMask.section(QLatin1Char(';'), 2, 2);
    QString out;
    bool escaped = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // A character after '\' stays escaped, so it is literal in the Qt mask too.
        if (escaped) {
            out += QLatin1Char('\\') + c;
            escaped = false;
            continue;
        }
        switch (c.unicode()) {
        case '!': // trimming of blanks: the typed text is trimmed anyway
        // '>' and '<' have the same upper- and lower-case meaning in Qt masks and pass through.
        case '>':
        case '<':
            if (c != QLatin1Char('!'))
                out += c;
            break;
        case '\\':
            escaped = true;
            break;
        case '0':
            out += QLatin1Char('9');
            break; // a digit is required
        case '9':
            out += QLatin1Char('0');
            break; // a digit is allowed
        // Letter, alphanumeric and any-character codes map to Qt's with the same case rule: upper
        // case required, lower case optional.
        case 'L':
            out += QLatin1Char('A');
            break;
        case 'l':
            out += QLatin1Char('a');
            break;
        case 'A':
            out += QLatin1Char('N');
            break;
        case 'a':
            out += QLatin1Char('n');
            break;
        case 'C':
            out += QLatin1Char('X');
            break;
        case 'c':
            out += QLatin1Char('x');
            break;
        case '#':
            out += QLatin1Char('#');
            break;
        default:
            // Characters that are special to Qt masks stay literal.
            if (QStringLiteral("ANXaxn9D0dHhBb#[]{}").contains(c))
                out += QLatin1Char('\\');
            out += c;
            break;
        }
    }
    // Only the blank section's first character is used; without one, Qt's default blank applies.
    if (!blank.isEmpty())
        out += QLatin1Char(';') + blank.left(1);
    return out;
}

} // namespace orvo
