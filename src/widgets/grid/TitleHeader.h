#pragma once

#include "widgets/grid/TOrvoDBGrid.h"

#include <QHeaderView>

namespace orvo {

// The grid's title row: the columns' titles in the grid's TitleFont on
// raised cells, and the sort arrow on the titles of the sorted columns.
class TOrvoDBGrid::TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(TOrvoDBGrid &grid);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TOrvoDBGrid &m_grid;
};

} // namespace orvo
