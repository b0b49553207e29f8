#include "widgets/grid/TOrvoDBGrid.h"

#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "ui/UserInterface.h"
#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "db/Query.h"
#include "db/RecordHelpers.h"
#include "db/Table.h"
#include "ui/EventGuard.h"
#include "widgets/grid/GridBitmaps.h"
#include "widgets/TDBNavigator.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace orvo {

namespace {

bool isReturn(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool isDecimalField(const db::TField *field)
{
    return field && (field->DataType() == db::ftFloat || field->DataType() == db::ftCurrency);
}

// A picture of the strip with its transparent colour replaced.
QImage withTransparentAs(const QImage &image, const QColor &colour)
{
    QImage copy = image;
    const QList<QRgb> table = copy.colorTable();
    for (int i = 0; i < table.size(); ++i)
        if (table[i] == gridBitmapTransparentColor())
            copy.setColor(i, colour.isValid() ? colour.rgba() : qRgba(0, 0, 0, 0));
    return copy;
}

// A one-pixel raised frame: light along the left and top edges, shadow along
// the bottom and right edges.
void raisedEdge(QPainter &p, const QRect &r, const QPalette &palette)
{
    p.setPen(palette.color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.topLeft());
    p.drawLine(r.topLeft(), r.topRight());
    p.setPen(palette.color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.bottomRight(), r.topRight());
}

// Dates typed through the mask: day/month/year, the year with two or four
// digits (two digits: the century that puts it within 50 years of today).
QVariant dateOfTyped(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('/')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    if (digits.isEmpty())
        return QVariant();
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() == 3) {
        bool okD = false, okM = false, okY = false;
        const int day = parts[0].trimmed().toInt(&okD);
        const int month = parts[1].trimmed().toInt(&okM);
        int year = parts[2].trimmed().toInt(&okY);
        if (okD && okM && okY && parts[2].trimmed().size() <= 2) {
            const int now = QDate::currentDate().year();
            year += (now / 100) * 100;
            if (year > now + 50)
                year -= 100;
            else if (year <= now - 50)
                year += 100;
        }
        const QDate date(year, month, day);
        if (okD && okM && okY && date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    return text; // the field names what it could not read
}

// The text in capitals, but for its quoted literals: on SQLite a literal
// compares with its letter case, so 'Nova' must not become 'NOVA'.
QString upperOutsideLiterals(const QString &text)
{
    QString out = text;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else {
            out[i] = c.toUpper();
        }
    }
    return out;
}

} // namespace

// ---- columns ------------------------------------------------------------------

TColumn::TColumn(TOrvoDBGrid &grid, const QString &fieldName) : m_grid(grid), m_fieldName(fieldName) {}

void TColumn::SetFieldName(const QString &name)
{
    m_fieldName = name;
    m_grid.columnsChanged();
}

db::TField *TColumn::Field() const
{
    db::TDataSet *ds = m_grid.DataSet();
    return (ds && ds->Active() && !m_fieldName.isEmpty()) ? ds->FindField(m_fieldName) : nullptr;
}

QString TColumn::Title() const
{
    if (!m_title.isEmpty())
        return m_title;
    if (db::TField *f = Field())
        return f->DisplayLabel();
    return m_fieldName;
}

void TColumn::SetTitle(const QString &title)
{
    m_title = title;
    if (QHeaderView *h = m_grid.horizontalHeader())
        h->viewport()->update();
}

void TColumn::SetWidth(int width)
{
    m_width = width;
    m_grid.applyWidths();
}

Qt::Alignment TColumn::Alignment() const
{
    if (m_alignment)
        return m_alignment;
    db::TField *f = Field();
    if (f && !f->Lookup()
        && (db::isIntegerType(f->DataType()) || f->DataType() == db::ftFloat || f->DataType() == db::ftCurrency))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

void TColumn::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    m_grid.viewport()->update();
}

int TColumn::Index() const
{
    for (int i = 0; i < m_grid.ColumnCount(); ++i)
        if (m_grid.Column(i) == this)
            return i;
    return -1;
}

// ---- the model: the grid's columns over the dataset's model ---------------------

class TOrvoDBGrid::ColumnsModel : public QAbstractTableModel {
public:
    explicit ColumnsModel(TOrvoDBGrid &grid) : m_grid(grid)
    {
        connect(&m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(&m_source, &QAbstractItemModel::modelReset, this, [this] {
            m_grid.refreshDefaultColumns();
            endResetModel();
        });
        connect(&m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        connect(&m_source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(&m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
        connect(&m_source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        connect(&m_source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    if (columnCount() > 0 && topLeft.isValid() && bottomRight.isValid())
                        Q_EMIT dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1));
                });
    }

    db::DataSetModel &source() { return m_source; }
    void relayout()
    {
        beginResetModel();
        m_grid.refreshDefaultColumns();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_source.rowCount();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_grid.shownColumnCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        TColumn *column = m_grid.ColumnAt(index.column());
        db::TField *field = column ? column->Field() : nullptr;
        if (!field)
            return QVariant();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(column->Alignment() | Qt::AlignTop);
        const int sourceColumn = m_source.columnOf(field);
        if (sourceColumn >= 0)
            return m_source.data(m_source.index(index.row(), sourceColumn), role);
        // A field hidden from views is still shown by a column that names it.
        db::TDataSet *ds = field->DataSet();
        QVariant value;
        try {
            value = ds->rowValue(index.row(), field);
        } catch (const std::exception &) {
            return QVariant();
        }
        if (role == Qt::DisplayRole)
            return field->textOf(value, true);
        if (role == Qt::EditRole || role == Qt::UserRole)
            return value;
        return QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        TColumn *column = m_grid.ColumnAt(section);
        return column ? column->Title() : QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.isValid() && m_grid.CanEditShow(index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        return m_grid.writeCell(index, value);
    }

private:
    TOrvoDBGrid &m_grid;
    db::DataSetModel m_source;
};

// ---- the painting and the editors of the cells -----------------------------------

class TOrvoDBGrid::CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TOrvoDBGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    QWidget *editor() const { return m_editor; }
    QModelIndex editorIndex() const { return m_editorIndex; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        m_grid.DrawCell(*painter, option.rect, index);
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        TColumn *column = m_grid.ColumnAt(index.column());
        db::TField *field = column ? column->Field() : nullptr;
        if (!field)
            return nullptr;
        QWidget *editor = nullptr;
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
            if (!field->EditMask().isEmpty())
                line->setInputMask(qtInputMask(field->EditMask()));
            else if (field->DataType() == db::ftString && field->Size() > 0)
                line->setMaxLength(field->Size());
            if (column->ButtonStyle() == cbsEllipsis) {
                QAction *button = line->addAction(QIcon(), QLineEdit::TrailingPosition);
                button->setText(QStringLiteral("..."));
                button->setToolTip(QStringLiteral("..."));
                TOrvoDBGrid *grid = &m_grid;
                QObject::connect(button, &QAction::triggered, grid, [grid] { guarded([grid] { grid->EditButtonClick(); }); });
            }
            editor = line;
        }
        editor->setFont(m_grid.font());
        m_editor = editor;
        m_editorIndex = index;
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (m_editor == editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The row changing state while the editor's text is written (the
        // edit begins) leaves the text as typed, also when it is refused.
        if (m_grid.m_writingCell)
            return;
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
            if (combo->isEditable())
                combo->setEditText(text);
            else
                combo->setCurrentIndex(combo->findText(text));
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(text);
            line->selectAll();
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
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
            if (!line->isModified() && !m_grid.fieldDiffers(field, line->text()))
                return; // nothing typed
            value = line->text();
            if (field->DataType() == db::ftDateTime && !field->EditMask().isEmpty())
                value = dateOfTyped(line->text());
            else if (value.toString().isEmpty())
                value = QVariant();
        }
        model->setData(index, value, Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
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
            const bool enter = isReturn(key) && !(combo && combo->view()->isVisible());
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (enter || tab) {
                m_grid.m_cellRefused = false;
                Q_EMIT commitData(editor);
                if (!m_grid.m_cellRefused)
                    Q_EMIT closeEditor(editor, key->key() == Qt::Key_Backtab ? QAbstractItemDelegate::EditPreviousItem
                                                                             : QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TOrvoDBGrid &m_grid;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
};

// ---- titles and the indicator column -------------------------------------------

class TOrvoDBGrid::TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(TOrvoDBGrid &grid) : QHeaderView(Qt::Horizontal, &grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setMinimumSectionSize(8);
    }

    QSize sizeHint() const override
    {
        return QSize(QHeaderView::sizeHint().width(), QFontMetrics(m_grid.TitleFont()).height() + 5);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Button));
        raisedEdge(*painter, rect, palette());
        if (TColumn *column = m_grid.ColumnAt(logicalIndex)) {
            painter->setFont(m_grid.TitleFont());
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->setClipRect(rect.adjusted(1, 1, -1, -1));
            painter->drawText(rect.adjusted(2, 2, -3, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              column->Title());
        }
        const int direction = m_grid.SortDirection();
        if ((direction == 0 || direction == 1) && m_grid.SortColumns().contains(logicalIndex + 1)) {
            const QImage arrow =
                withTransparentAs(gridBitmap(direction == 0 ? QStringLiteral("PosUP") : QStringLiteral("PosDown")),
                                  QColor());
            painter->setClipping(false);
            painter->drawImage(QPoint(rect.x() + rect.width() - 12, 2), arrow);
        }
        painter->restore();
    }

private:
    TOrvoDBGrid &m_grid;
};

class TOrvoDBGrid::IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(TOrvoDBGrid &grid) : QHeaderView(Qt::Vertical, &grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    QSize sizeHint() const override { return QSize(11, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Button));
        raisedEdge(*painter, rect, palette());
        db::TDataSet *ds = m_grid.DataSet();
        if (ds && ds->Active() && logicalIndex == m_grid.currentRecordRow()) {
            painter->setPen(Qt::black);
            painter->setBrush(Qt::black);
            const QPoint c = rect.center();
            switch (ds->State()) {
            case db::dsEdit: // a text caret
                painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
                painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
                painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
                break;
            case db::dsInsert: // an asterisk
                painter->drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
                painter->drawLine(c.x() - 3, c.y() - 2, c.x() + 3, c.y() + 2);
                painter->drawLine(c.x() - 3, c.y() + 2, c.x() + 3, c.y() - 2);
                break;
            default: // an arrow pointing at the row
                painter->drawPolygon(QPolygon({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()),
                                               QPoint(c.x() - 2, c.y() + 4)}));
                break;
            }
        }
        painter->restore();
    }

private:
    TOrvoDBGrid &m_grid;
};

// Before a post: the value in an open editor goes into its field.
class TOrvoDBGrid::UpdateLink : public db::TDataLink {
public:
    explicit UpdateLink(TOrvoDBGrid &grid) : db::TDataLink(true), m_grid(grid) {}

protected:
    void DataEvent(db::TDataEvent event, qint64) override
    {
        if (event == db::deUpdateRecord)
            m_grid.commitOpenEditor();
    }

private:
    TOrvoDBGrid &m_grid;
};

// ---- the grid ---------------------------------------------------------------------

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
    m_indicatorHeader->setDefaultSectionSize(fontMetrics().height() + 3);
    m_indicatorHeader->setMinimumSectionSize(fontMetrics().height() + 3);

    db::DataSetModel &source = m_model->source();
    connect(&source, &db::DataSetModel::currentRowChanged, this, [this](int row) { followDataSet(row); });
    connect(&source, &db::DataSetModel::stateChanged, this, [this] { repaintAll(); });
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
    connect(m_titleHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_applyingWidths)
            return;
        if (TColumn *column = ColumnAt(section))
            column->m_width = size;
    });
    connect(m_indicatorHeader, &QHeaderView::sectionPressed, this, [this](int row) {
        guarded([this, row] {
            if (finishEditing())
                moveToRow(row);
        });
    });
}

TOrvoDBGrid::~TOrvoDBGrid()
{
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
    return (index >= 0 && index < int(m_columns.size())) ? m_columns[size_t(index)].get() : nullptr;
}

TColumn *TOrvoDBGrid::AddColumn(const QString &fieldName, const QString &title, int width)
{
    m_columns.push_back(std::make_unique<TColumn>(*this, fieldName));
    TColumn *column = m_columns.back().get();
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
    QScopedValueRollback<bool> applying(m_applyingWidths, true);
    const QFontMetrics cells(font());
    const QFontMetrics titles(m_titleFont);
    for (int i = 0; i < shownColumnCount(); ++i) {
        TColumn *column = ColumnAt(i);
        int width = column->Width();
        if (width < 0) {
            db::TField *f = column->Field();
            width = qMax(cells.horizontalAdvance(QLatin1Char('0')) * (f ? f->DisplayWidth() : 10) + 4,
                         titles.horizontalAdvance(column->Title()) + 6);
        }
        setColumnWidth(i, width);
    }
}

void TOrvoDBGrid::SetSelectedIndex(int column)
{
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
    m_titleHeader->updateGeometry();
    updateGeometries();
    repaintAll();
}

void TOrvoDBGrid::SetSmallIntBool(bool value)
{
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
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        top = verticalHeader()->logicalIndex(verticalScrollBar()->value());
    return row - (top < 0 ? 0 : top) + 1;
}

bool TOrvoDBGrid::isLogicalField(const db::TField *field) const
{
    return field
        && (field->DataType() == db::ftBoolean || (m_smallIntBool && field->DataType() == db::ftSmallint));
}

db::TQuery *TOrvoDBGrid::query() const
{
    return qobject_cast<db::TQuery *>(DataSet());
}

bool TOrvoDBGrid::editable() const
{
    db::TDataSet *ds = DataSet();
    return (m_options & dgEditing) && !m_readOnly && ds && ds->Active() && ds->CanModify();
}

bool TOrvoDBGrid::columnReadOnly(int column) const
{
    TColumn *c = ColumnAt(column);
    db::TField *f = c ? c->Field() : nullptr;
    return !f || c->ReadOnly() || f->ReadOnly() || f->Calculated();
}

bool TOrvoDBGrid::canAppend() const
{
    db::TDataSet *ds = DataSet();
    if (!editable())
        return false;
    // A new row that nothing was typed into yet is not followed by another.
    return !(ds->State() == db::dsInsert && !ds->Modified());
}

// ---- the dataset's current row and the view's current cell ----------------------------

void TOrvoDBGrid::followDataSet(int row)
{
    QScopedValueRollback<bool> following(m_following, true);
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        const int column = qBound(0, m_selectedColumn, qMax(0, shownColumnCount() - 1));
        const QModelIndex target = cell(row, column);
        if (target.isValid() && currentIndex() != target)
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        if (target.isValid())
            scrollTo(target);
    }
    repaintAll();
}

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
    if (current.isValid())
        m_selectedColumn = current.column();
    if (!m_following && current.isValid() && current.row() != currentRecordRow()) {
        // The view moved by itself (rows inserted or removed around it): it
        // goes back to the dataset's row once the change is over. Moves of
        // the person reach the dataset first (moveCursor, mousePressEvent).
        QMetaObject::invokeMethod(
            this, [this] { followDataSet(currentRecordRow()); }, Qt::QueuedConnection);
    }
    viewport()->update();
}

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
    return (editor && m_delegate->editorIndex().isValid() && state() == EditingState) ? editor : nullptr;
}

void TOrvoDBGrid::commitOpenEditor()
{
    if (QWidget *editor = openEditor())
        commitData(editor);
}

bool TOrvoDBGrid::finishEditing()
{
    QWidget *editor = openEditor();
    if (!editor)
        return true;
    m_cellRefused = false;
    commitData(editor);
    if (m_cellRefused)
        return false;
    if (openEditor() == editor)
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void TOrvoDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    const bool prior = hint == QAbstractItemDelegate::EditPreviousItem;
    {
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
        return true;
    }
}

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
        writing = true;
        field->SetValue(value);
        written = true;
    });
    // The field refused the value: its message has been shown.
    if (writing && !written)
        m_cellRefused = true;
    return written;
}

void TOrvoDBGrid::moveNextColumn()
{
    if (!finishEditing())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : m_selectedColumn;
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
        if (!moveToRow(row + 1))
            return;
    } else if (canAppend()) {
        ds->Append();
    } else {
        return;
    }
    SetSelectedIndex(0);
}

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

// ---- operations -----------------------------------------------------------------------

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
    const int at = qMax(0, int(list.indexOf(field->AsString())));
    if (ds->State() == db::dsBrowse)
        ds->Edit();
    field->SetAsString(list[(at + 1) % list.size()]);
}

bool TOrvoDBGrid::IsDataSetReadOnly() const
{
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
    if (ds->State() != db::dsEdit && ds->State() != db::dsInsert)
        return;
    const bool truth = IsTrueValue(field->AsString());
    if (field->DataType() == db::ftBoolean)
        field->SetValue(!truth);
    else
        field->SetValue(truth ? 0 : 1);
    viewport()->update(visualRect(currentIndex()));
}

void TOrvoDBGrid::ApplySort(const QStringList &fieldList)
{
    db::TQuery *q = query();
    if (!q)
        return;
    // The query's text as the framework's string list gives it: ending in a
    // line break.
    QString original = q->SQL();
    if (!original.endsWith(QLatin1Char('\n')))
        original += QLatin1Char('\n');
    const QString sql = upperOutsideLiterals(original);
    if (q->SQL().trimmed().isEmpty() || fieldList.isEmpty())
        return;
    QStringList fields;
    for (const QString &f : fieldList)
        fields << f.toUpper();

    // The select list: the fields themselves for "*FROM", else the pieces
    // between SELECT and FROM, cut at every comma.
    auto firstOf = [&](const QString &what) { return int(sql.indexOf(what)); };
    int star = -1;
    for (const char *form : {"*FROM", "* FROM"}) {
        const int at = firstOf(QString::fromLatin1(form));
        if (at >= 0 && (star < 0 || at < star))
            star = at;
    }
    const int from = firstOf(QStringLiteral("FROM"));
    QStringList pieces;
    if (star >= 0 && star < from) {
        pieces = fields;
    } else {
        QString list = from >= 0 ? sql.left(from) : QString();
        const int select = int(list.indexOf(QLatin1String("SELECT")));
        if (select >= 0)
            list.remove(select, 6);
        for (const QString &piece : list.split(QLatin1Char(',')))
            pieces << piece.trimmed();
    }

    const int order = int(sql.lastIndexOf(QLatin1String("ORDER")));
    const QString head = order >= 0 ? sql.left(order) : sql;

    QStringList expressions;
    for (const QString &field : fields) {
        QString named; // the expression before " AS " of the first piece that has one
        QString last;
        for (const QString &piece : pieces) {
            if (!piece.contains(field))
                continue;
            const int as = int(piece.indexOf(QLatin1String(" AS ")));
            if (as >= 0) {
                if (named.isNull())
                    named = piece.left(as + 1);
            } else {
                last = piece;
            }
        }
        expressions << (named.isNull() ? last : named);
    }
    const QString clause = QStringLiteral("Order By ") + expressions.join(QLatin1Char(','));

    const QString previousClause = m_lastOrderClause;
    const int previousDirection = m_sortDirection;
    QString ordered;
    if (clause != m_lastOrderClause) {
        ordered = clause + QStringLiteral(" ASC");
        m_lastOrderClause = clause;
        m_sortDirection = 0;
    } else {
        ordered = clause + QStringLiteral(" DESC ");
        m_lastOrderClause.clear();
        m_sortDirection = 1;
    }

    // The parameters keep their values by position.
    QList<std::pair<bool, QVariant>> values;
    for (int i = 0; i < q->ParamCount(); ++i)
        values.append({q->Params(i).Bound(), q->Params(i).Value()});
    auto restoreValues = [&] {
        for (int i = 0; i < q->ParamCount() && i < values.size(); ++i)
            if (values[i].first)
                q->Params(i).SetValue(values[i].second);
    };
    const QString before = q->SQL();
    try {
        finishEditing();
        q->SetSQL(head + ordered);
        restoreValues();
        q->Open();
        m_sortFields.clear();
    } catch (const EAbort &) {
        m_sortFields.clear();
    } catch (const std::exception &) {
        ShowError({QStringLiteral("Erro executando ordenacao não é possível ordenar pelos campos "),
                   QStringLiteral("\r"), fields.join(QLatin1Char('\r'))});
        m_sortFields.clear();
        // The grid goes back to the rows it showed before the sort.
        m_lastOrderClause = previousClause;
        m_sortDirection = previousDirection;
        try {
            q->SetSQL(before);
            restoreValues();
            q->Open();
        } catch (const std::exception &) {
        }
    }
    repaintAll();
}

// ---- the framework's steps ------------------------------------------------------------------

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
    question.text = master->State() == db::dsInsert ? QStringLiteral("Deseja confirmar a inserção do novo dado ???")
                                                    : QStringLiteral("Deseja confirmar as alterações nos dados atuais ???");
    question.buttons = {{Answer::Yes, captions::Yes}, {Answer::Cancel, captions::Cancel}};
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
        if (editable() && !ctrl) {
            if (finishEditing())
                ds->Insert();
            return true;
        }
        return false;
    case Qt::Key_Delete:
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
    if ((m_options & dgAlwaysShowEditor) || !field || m_readOnly || column->ReadOnly() || !ds || !ds->Active())
        return false;
    const bool accepts = ds->CanModify();
    if (ds->State() == db::dsBrowse && accepts)
        ds->Edit();
    if (isLogicalField(field)) {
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
    toggleCell();
}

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
    if (ds && ds->Active() && ds->State() != db::dsEdit && ds->State() != db::dsInsert)
        ds->Edit();
    if (OnEditButtonClick)
        OnEditButtonClick();
}

void TOrvoDBGrid::TitleClick(int column)
{
    if (!DataSource() || !query() || !m_clickOrder)
        return;
    TColumn *c = ColumnAt(column);
    db::TField *field = c ? c->Field() : nullptr;
    if (!field)
        return;
    if (field->Calculated()) {
        ShowInfo({QStringLiteral("Não é possível order pelo campo ") + c->Title()});
        return;
    }
    // A lookup column sorts by the key fields that it looks up.
    QStringList names;
    if (field->Lookup())
        for (const QString &key : db::splitFieldNames(field->KeyFields()))
            names << key.toUpper();
    else
        names << field->FieldName().toUpper();
    m_sortFields << names;
    if (m_shiftSort) {
        m_sortColumns << column + 1;
        repaintAll();
        return;
    }
    m_sortColumns = {column + 1};
    ApplySort(m_sortFields);
}

void TOrvoDBGrid::DrawCell(QPainter &p, const QRect &rect, const QModelIndex &index)
{
    const bool odd = gridRowOf(index.row()) % 2 == 1;
    const bool multi = m_multiColor && odd;
    const QColor background = multi ? m_multiColor1 : Color();
    p.fillRect(rect, background);

    TColumn *column = ColumnAt(index.column());
    db::TField *field = column ? column->Field() : nullptr;
    if (field) {
        if (isLogicalField(field)) {
            QString text;
            try {
                text = field->textOf(field->DataSet()->rowValue(index.row(), field), false);
            } catch (const std::exception &) {
            }
            p.setPen(palette().color(QPalette::Text));
            p.drawRect(rect.adjusted(0, 0, -1, -1));
            const QImage strip = gridBitmap(QStringLiteral("CHECK_IMAGES"));
            const QImage image = withTransparentAs(strip.copy(IsTrueValue(text) ? kCheckCellWidth : 0,
                                                              int(m_typeCheck) * kCheckCellHeight,
                                                              kCheckImageWidth, kCheckImageHeight),
                                                   Color());
            p.drawImage(QPoint(rect.x() + (rect.width() - kCheckImageWidth) / 2,
                               rect.y() + (rect.height() - kCheckImageHeight) / 2),
                        image);
        } else {
            p.setFont(multi ? m_multiColorFont : font());
            p.setPen(multi ? m_multiColorFontColor : palette().color(QPalette::Text));
            p.setClipRect(rect);
            const QString text = m_model->data(index, Qt::DisplayRole).toString();
            const Qt::Alignment align = column->Alignment();
            const QRect area(rect.x() + 2, rect.y() + 2, rect.width() - 5, rect.height() - 2);
            const Qt::Alignment horizontal =
                (align & Qt::AlignRight) ? Qt::AlignRight : (align & Qt::AlignHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
            p.drawText(area, horizontal | Qt::AlignTop | Qt::TextSingleLine, text);
            p.setClipping(false);
        }
    }
    raisedEdge(p, rect, palette());
    if (index == currentIndex() && (hasFocus() || openEditor())) {
        p.setPen(m_multiColor ? (odd ? m_selectedColor1 : m_selectedColor2) : palette().color(QPalette::Dark));
        const int left = rect.left() + 1;
        const int right = rect.right() - 1;
        const int top = rect.top();
        const int bottom = rect.bottom() - 1;
        p.drawLine(left, top, right, top);
        p.drawLine(right, top, right, bottom);
        p.drawLine(right, bottom, left, bottom);
        p.drawLine(left, bottom, left, top);
    }
}

// ---- Qt events --------------------------------------------------------------------------------

void TOrvoDBGrid::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if (!m_returningFromEditor && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        guarded([this] { DoEnter(); });
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TOrvoDBGrid::keyPressEvent(QKeyEvent *event)
{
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
    guarded([&] { KeyUp(event); });
}

void TOrvoDBGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex pressed = indexAt(event->position().toPoint());
    const QModelIndex before = currentIndex();
    if (event->button() == Qt::LeftButton && pressed.isValid() && pressed.row() != currentRecordRow()) {
        bool moved = false;
        guarded([&] {
            finishEditing();
            moved = moveToRow(pressed.row());
        });
        if (!moved || currentRecordRow() != pressed.row()) {
            if (!hasFocus())
                setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
    }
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

QString TOrvoDBGrid::qtInputMask(const QString &editMask)
{
    QString mask = editMask.section(QLatin1Char(';'), 0, 0);
    const QString blank = editMask.section(QLatin1Char(';'), 2, 2);
    QString out;
    bool escaped = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (escaped) {
            out += QLatin1Char('\\') + c;
            escaped = false;
            continue;
        }
        switch (c.unicode()) {
        case '!': // trimming of blanks: the typed text is trimmed anyway
        case '>':
        case '<':
            if (c != QLatin1Char('!'))
                out += c;
            break;
        case '\\': escaped = true; break;
        case '0': out += QLatin1Char('9'); break; // a digit is required
        case '9': out += QLatin1Char('0'); break; // a digit is allowed
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '#': out += QLatin1Char('#'); break;
        default:
            // Characters that are special to Qt masks stay literal.
            if (QStringLiteral("ANXaxn9D0dHhBb#[]{}").contains(c))
                out += QLatin1Char('\\');
            out += c;
            break;
        }
    }
    if (!blank.isEmpty())
        out += QLatin1Char(';') + blank.left(1);
    return out;
}

} // namespace orvo
