/*
 * Holds one column's settings and reports each change to the grid: a new field name relays out the
 * columns, a new width reapplies the widths, and a new title or alignment repaints.
 */
#include "widgets/grid/TColumn.h"

#include "db/Field.h"
#include "widgets/grid/TOrvoDBGrid.h"

#include <QHeaderView>

namespace orvo {

TColumn::TColumn(TOrvoDBGrid &grid, const QString &fieldName) : m_grid(grid), m_fieldName(fieldName)
{
}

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
    // Falls back from the given title to the field's label, then to the bare field name when the
    // dataset is closed or lacks the field.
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
    // Numeric fields that are lookups align left, like text.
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
    // Vertical bits are dropped, so only a horizontal alignment is kept.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    m_grid.viewport()->update();
}

int TColumn::Index() const
{
    // Default columns are not among the given ones, so they give -1.
    for (int i = 0; i < m_grid.ColumnCount(); ++i)
        if (m_grid.Column(i) == this)
            return i;
    return -1;
}

} // namespace orvo
