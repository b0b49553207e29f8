/*
 * Keeps the two-way links between datasets, data sources and data links in step: a source sits in
 * its dataset's m_sources and each link in its source's m_links, and each setter updates both
 * sides before telling the links. notify sends a dataset event to the links first, then to the
 * source's own handlers and signals. It copes with links that detach, and with a source that is
 * destroyed, while the event is going out.
 */
#include "db/DataSource.h"

#include "db/DataSet.h"

namespace orvo::db {

TDataLink::~TDataLink()
{
    if (m_source)
        m_source->m_links.removeAll(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->m_links.removeAll(this);
    m_source = source;
    if (m_source)
        m_source->m_links.append(this);
    DataSetReplaced();
}

TDataSet *TDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

bool TDataLink::Active() const
{
    TDataSet *ds = DataSet();
    return ds && ds->Active();
}

TDataSource::TDataSource(QObject *parent) : QObject(parent)
{
}

TDataSource::~TDataSource()
{
    // Detaching the dataset first tells each link DataSetReplaced while it is still attached.
    // Detaching each link then calls DataSetReplaced once more, now with no source.
    SetDataSet(nullptr);
    // The loop walks a copy because each SetDataSource(nullptr) removes the link from m_links.
    const QList<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->m_sources.removeAll(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.append(this);
    const QList<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        link->DataSetReplaced();
    Q_EMIT dataChanged();
    Q_EMIT stateChanged();
}

void TDataSource::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    notify(deDataSetChange, 0, false);
}

TDataSetState TDataSource::State() const
{
    return (m_dataSet && m_enabled) ? m_dataSet->State() : dsInactive;
}

void TDataSource::notify(TDataEvent event, qint64 info, bool controlsDisabled)
{
    if (!m_enabled)
        return;
    // A link's DataEvent may delete this source; the guard then stops both the loop and the
    // handlers below.
    QPointer<TDataSource> self(this);
    const QList<TDataLink *> links = m_links;
    for (TDataLink *link : links) {
        if (!self)
            return;
        // Links removed by an earlier link's handler are skipped. While controls are disabled,
        // only non-control links get the event and the handlers below never run.
        if (!m_links.contains(link) || (controlsDisabled && link->isControl()))
            continue;
        link->DataEvent(event, info);
    }
    if (!self || controlsDisabled)
        return;
    switch (event) {
    case deUpdateState:
        if (OnStateChange)
            OnStateChange();
        Q_EMIT stateChanged();
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData();
        break;
    case deFieldChange:
        if (OnDataChange && m_dataSet)
            OnDataChange(m_dataSet->Field(int(info)));
        Q_EMIT dataChanged();
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
    case deRowChanged:
    case deEndInsertRow:
    case deEndRemoveRow:
        if (OnDataChange)
            OnDataChange(nullptr);
        Q_EMIT dataChanged();
        break;
    default:
        break;
    }
}

} // namespace orvo::db
