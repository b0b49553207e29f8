#pragma once

#include "widgets/grid/TOrvoDBGrid.h"

#include <QHeaderView>

namespace orvo {

// The grid's indicator column: raised cells, and on the current row an arrow
// while browsing, a text caret while editing and an asterisk while
// inserting.
class TOrvoDBGrid::IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(TOrvoDBGrid &grid);

    QSize sizeHint() const override { return QSize(11, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TOrvoDBGrid &m_grid;
};

} // namespace orvo
