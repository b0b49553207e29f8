#pragma once

#include "db/DataSet.h"
#include "widgets/grid/TColumn.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace orvo {

namespace db {
class TDataSet;
class TField;
class TQuery;
} // namespace db

// Styles of the check images (rows of the image strip).
enum TOrvoCheckMark { OrvoSimpleMark, OrvoCheckNone, OrvoExtraCheck };
// Kept with the grid; no behaviour is attached.
enum TMoveMode { TMoNormal, TMoEnterDown, TMoEnterRight };

// Options of the grid.
enum TDBGridOption : unsigned {
    dgEditing = 1u << 0,          // cells can be edited, rows inserted and deleted
    dgAlwaysShowEditor = 1u << 1, // the editor is open on the current cell
    dgTabs = 1u << 2,             // Tab moves between the cells
    dgConfirmDelete = 1u << 3,    // Ctrl+Del asks "Apaga registro?"
};
using TDBGridOptions = unsigned;

// The program's data grid: a table view over a data source with alternating
// row colours (the first row on screen in MultiColor1 and MultiColorFont),
// check images for logical fields, a highlighted current cell, sorting by a
// click on a column title (through the OrderBy of the dataset's query),
// Enter moving like Tab, a decimal point typed into a number becoming a
// comma, space and clicks toggling check cells, and, when the grid takes the
// focus, a question about its master row's pending edits.
//
// Rows are the dataset's rows (the view follows the dataset's current row
// and moves it); columns are the Columns given, or every visible field when
// none is given. Moving to another row posts a changed row, as the dataset
// does; a refused post keeps the grid on the row, and a typed value that its
// field refuses stays in the cell's editor after the message. Keys: Insert
// adds a row, Ctrl+Del deletes one (after "Apaga registro?"), Down on the
// last row appends one, Esc cancels the row's changes, F2 or typing opens the
// cell's editor.
//
// Its parts live one class per file beside it: the model (ColumnsModel),
// the cells' painting and editors (CellDelegate), the title row
// (TitleHeader), the indicator column (IndicatorHeader). The grid's own
// functions live in TOrvoDBGrid.cpp (creation, columns, properties),
// TOrvoDBGridEditing.cpp (the current row and cell, the editors),
// TOrvoDBGridInput.cpp (keys and mouse), TOrvoDBGridPainting.cpp (DrawCell)
// and TOrvoDBGridSorting.cpp (title clicks).
class TOrvoDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TOrvoDBGrid(QWidget *parent = nullptr);
    ~TOrvoDBGrid() override;

    // -- The framework's grid ------------------------------------------------
    db::TDataSource *DataSource() const;
    void SetDataSource(db::TDataSource *source);
    db::TDataSet *DataSet() const;
    int ColumnCount() const { return int(m_columns.size()); }
    TColumn *Column(int index) const;
    TColumn *AddColumn(const QString &fieldName, const QString &title = QString(), int width = -1);
    void ClearColumns();
    // The column shown at a view column (the given columns, or the default
    // ones made from the fields).
    TColumn *ColumnAt(int column) const;
    db::TField *FieldAt(int column) const;
    // The selected column (0-based) and its field.
    int SelectedIndex() const { return m_selectedColumn; }
    void SetSelectedIndex(int column);
    db::TField *SelectedField() const { return FieldAt(m_selectedColumn); }
    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions options) { m_options = options; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    QColor Color() const;
    void SetColor(const QColor &color);
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont &font);

    std::function<void()> OnDblClick;
    std::function<void()> OnEditButtonClick;
    std::function<void(TColumn *)> OnCellClick;
    std::function<void(TColumn *)> OnTitleClick;

    // -- Its own properties ----------------------------------------------------
    bool SmallIntBool() const { return m_smallIntBool; }
    void SetSmallIntBool(bool value);
    QColor SelectedColor1() const { return m_selectedColor1; }
    void SetSelectedColor1(const QColor &color);
    QColor SelectedColor2() const { return m_selectedColor2; }
    void SetSelectedColor2(const QColor &color);
    bool ClickOrder() const { return m_clickOrder; }
    void SetClickOrder(bool value) { m_clickOrder = value; }
    bool MultiColor() const { return m_multiColor; }
    void SetMultiColor(bool value);
    QColor MultiColor1() const { return m_multiColor1; }
    void SetMultiColor1(const QColor &color);
    QFont MultiColorFont() const { return m_multiColorFont; }
    void SetMultiColorFont(const QFont &font);
    QColor MultiColorFontColor() const { return m_multiColorFontColor; }
    void SetMultiColorFontColor(const QColor &color);
    bool AutoOpenDataset() const { return m_autoOpenDataset; }
    void SetAutoOpenDataset(bool value) { m_autoOpenDataset = value; }
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &names) { m_indexFieldNames = names; }
    TOrvoCheckMark TypeCheck() const { return m_typeCheck; }
    void SetTypeCheck(TOrvoCheckMark style);
    TMoveMode MoveMode() const { return m_moveMode; }
    void SetMoveMode(TMoveMode mode) { m_moveMode = mode; }
    bool OrderTitleClick() const { return m_orderTitleClick; }
    void SetOrderTitleClick(bool value) { m_orderTitleClick = value; }

    // -- Operations --------------------------------------------------------------
    // Orders the dataset's query by the fields (OrderBy of the query, the
    // names in capitals: ascending, or with the last one descending when the
    // same order is asked twice in a row) and opens it again. A sort that
    // fails is reported and the query goes back to its previous order.
    void ApplySort(const QStringList &fields);
    // Makes the first column that is not read-only the selected one.
    void SelectFirstEditableColumn();
    // Sets the current field to the pick-list entry after its value.
    void CyclePickList();
    // The current column is read-only, or the dataset does not accept changes
    // (a query that is not live, a read-only table).
    bool IsDataSetReadOnly() const;
    // Whether a field is shown with check images: logical fields, and 16-bit
    // integers while SmallIntBool is on.
    bool isLogicalField(const db::TField *field) const;

    // The sort state (upper-case field names collected, 1-based column
    // numbers showing the arrow, 0 ascending / 1 descending / 2 none yet, the
    // clause of the last ascending sort, Shift held).
    const QStringList &SortFields() const { return m_sortFields; }
    const QList<int> &SortColumns() const { return m_sortColumns; }
    int SortDirection() const { return m_sortDirection; }
    const QString &LastOrderClause() const { return m_lastOrderClause; }
    bool ShiftSort() const { return m_shiftSort; }

    // The row of the dataset's current record (-1 when none).
    int currentRecordRow() const;
    // The grid row (1 for the first row on screen) that shows a view row.
    int gridRowOf(int row) const;
    // Converts an edit mask of the framework ("!99/99/9900;1;_") to a Qt
    // input mask.
    static QString qtInputMask(const QString &editMask);

protected:
    // The steps of the framework's grid that this grid extends.
    virtual void DoEnter();
    virtual void DblClick();
    virtual bool KeyDown(QKeyEvent *event);
    virtual bool KeyPress(QKeyEvent *event);
    virtual void KeyUp(QKeyEvent *event);
    virtual void MouseDown(const QModelIndex &pressed, const QModelIndex &before);
    virtual bool CanEditShow(int column) const;
    virtual void DrawCell(QPainter &painter, const QRect &rect, const QModelIndex &index);
    virtual void EditButtonClick();
    virtual void TitleClick(int column);

    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    // Letters typed into a cell that cannot be edited do not search the rows.
    void keyboardSearch(const QString &) override {}

private:
    class ColumnsModel;
    class CellDelegate;
    class TitleHeader;
    class IndicatorHeader;
    class UpdateLink;
    friend class TColumn;
    friend class ColumnsModel;
    friend class CellDelegate;
    friend class TitleHeader;
    friend class IndicatorHeader;

    int shownColumnCount() const;
    void refreshDefaultColumns();
    void columnsChanged();
    void applyWidths();
    QWidget *openEditor() const;
    void commitOpenEditor();
    bool fieldDiffers(db::TField *field, const QString &text) const;
    void followDataSet(int row);
    bool moveToRow(int row);
    void moveNextColumn();
    void movePriorColumn();
    bool canAppend() const;
    bool editable() const;
    bool columnReadOnly(int column) const;
    void toggleCell();
    // Writes the open editor's text into its field and closes the editor;
    // false, with the editor left open, when the field refused the text.
    bool finishEditing();
    bool writeCell(const QModelIndex &index, const QVariant &value);
    void repaintAll();
    db::TQuery *query() const;
    QModelIndex cell(int row, int column) const;

    std::unique_ptr<ColumnsModel> m_model;
    CellDelegate *m_delegate = nullptr;
    TitleHeader *m_titleHeader = nullptr;
    IndicatorHeader *m_indicatorHeader = nullptr;
    std::unique_ptr<UpdateLink> m_updateLink;
    std::vector<std::unique_ptr<TColumn>> m_columns;
    std::vector<std::unique_ptr<TColumn>> m_defaultColumns;
    int m_selectedColumn = 0;
    TDBGridOptions m_options = dgEditing | dgTabs | dgConfirmDelete;
    bool m_readOnly = false;
    QFont m_titleFont;
    bool m_following = false;
    bool m_returningFromEditor = false;
    bool m_applyingWidths = false;
    // A cell's value is being written into its field; the last one written
    // was refused by the field.
    bool m_writingCell = false;
    bool m_cellRefused = false;

    bool m_smallIntBool = true;
    QColor m_selectedColor1{255, 255, 0};
    QColor m_selectedColor2{0, 0, 255};
    bool m_clickOrder = true;
    bool m_multiColor = true;
    QColor m_multiColor1{128, 128, 128};
    QFont m_multiColorFont;
    QColor m_multiColorFontColor{255, 255, 255};
    bool m_autoOpenDataset = false;
    QString m_indexFieldNames;
    TOrvoCheckMark m_typeCheck = OrvoExtraCheck;
    TMoveMode m_moveMode = TMoNormal;
    bool m_orderTitleClick = true;

    QStringList m_sortFields;
    QList<int> m_sortColumns;
    int m_sortDirection = 2;
    QString m_lastOrderClause;
    bool m_shiftSort = false;
};

} // namespace orvo
