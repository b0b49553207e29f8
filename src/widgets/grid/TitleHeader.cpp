/*
 * Draws the grid's horizontal title row. Each section is a button-coloured raised cell with the
 * column's title in the grid's TitleFont. Sorted columns also get an arrow. The header reads the
 * titles, font, sort direction and sorted columns from the grid on every paint, so repainting the
 * grid is enough to update it.
 */
#include "widgets/grid/TitleHeader.h"

#include "widgets/grid/GridBitmaps.h"
#include "widgets/grid/GridPainting.h"

namespace orvo {

TOrvoDBGrid::TitleHeader::TitleHeader(TOrvoDBGrid &grid) : QHeaderView(Qt::Horizontal, &grid), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setMinimumSectionSize(8);
}

QSize TOrvoDBGrid::TitleHeader::sizeHint() const
{
    // The height is one line of the title font plus 5 pixels.
    return QSize(QHeaderView::sizeHint().width(), QFontMetrics(m_grid.TitleFont()).height() + 5);
}

void TOrvoDBGrid::TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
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
    // SortColumns holds 1-based numbers, hence the +1. Direction 0 draws the up arrow and 1 the
    // down arrow; any other value draws none.
    if ((direction == 0 || direction == 1) && m_grid.SortColumns().contains(logicalIndex + 1)) {
        const QImage arrow = withTransparentAs(
            gridBitmap(direction == 0 ? QStringLiteral("PosUP") : QStringLiteral("PosDown")), QColor());
        painter->setClipping(false);
        // With clipping off, the arrow sits 12 pixels from the right edge and may overlap the
        // title.
        painter->drawImage(QPoint(rect.x() + rect.width() - 12, 2), arrow);
    }
    painter->restore();
}

} // namespace orvo
