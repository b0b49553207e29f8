#pragma once

#include "db/DataSource.h"
#include "widgets/grid/TOrvoDBGrid.h"

namespace orvo {

// The grid's link to its data source for posts: before a post, the value in
// an open editor goes into its field.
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

} // namespace orvo
