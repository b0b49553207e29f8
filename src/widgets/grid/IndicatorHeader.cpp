/*
 * Draws the grid's indicator column: each section gets a button-coloured fill and a raised edge,
 * and the section of the dataset's current record also gets a mark chosen by the dataset's state.
 */
#include "widgets/grid/IndicatorHeader.h"

#include "widgets/grid/GridPainting.h"

#include <QPainter>
#include <QPolygon>

namespace orvo {

TOrvoDBGrid::IndicatorHeader::IndicatorHeader(TOrvoDBGrid &grid) : QHeaderView(Qt::Vertical, &grid), m_grid(grid)
{
    // Clickable sections emit sectionPressed, which the grid uses to move to the pressed row; the
    // fixed resize mode keeps rows from being resized here.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

void TOrvoDBGrid::IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // save and restore keep the pen and brush set below from reaching the next section painted.
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    raisedEdge(*painter, rect, palette());
    db::TDataSet *ds = m_grid.DataSet();
    // Marks need an open dataset; with no current record currentRecordRow gives -1, which matches
    // no section.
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
            painter->drawPolygon(
                QPolygon({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)}));
            break;
        }
    }
    painter->restore();
}

} // namespace orvo
