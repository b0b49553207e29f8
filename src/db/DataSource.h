#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace orvo::db {

class TDataSet;
class TDataSource;
class TField;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

// What a dataset tells the consumers linked to it.
enum TDataEvent {
    deFieldChange,    // a field of the current row changed (info: field index)
    deDataSetChange,  // rows replaced (open, refresh, order): read everything again
    deDataSetScroll,  // the current row moved
    deLayoutChange,   // the field list changed (open, close)
    deUpdateRecord,   // before a post: editors write what they hold
    deUpdateState,    // the state changed
    deBeginInsertRow, // a row is about to appear at position info
    deEndInsertRow,
    deBeginRemoveRow, // the row at position info is about to go
    deEndRemoveRow,
    deRowChanged,      // the stored values of row info changed (post, cancel)
    deCheckBrowseMode, // the current row is about to be left (move, refresh,
                       // close): details post or cancel their pending row
                       // first, and a refusal keeps the row where it is
};

// A consumer of a dataset through a data source: a detail query, a model of
// a view. Links that are controls are kept quiet while the dataset's controls
// are disabled.
class TDataLink {
public:
    explicit TDataLink(bool isControl = true) : m_isControl(isControl) {}
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    // The data source has a dataset and it is open.
    bool Active() const;
    bool isControl() const { return m_isControl; }

protected:
    friend class TDataSource;
    // The dataset's event. Links that are not controls may throw; the
    // exception goes to whoever moved or changed the dataset.
    virtual void DataEvent(TDataEvent event, qint64 info) = 0;
    // The source now shows another dataset (or none).
    virtual void DataSetReplaced() {}

private:
    TDataSource *m_source = nullptr;
    bool m_isControl;
};

// The link between a dataset and its consumers: detail queries, models of
// views, the windows' own handlers.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    TDataSetState State() const;

    // The current row's data changed or moved (field: the field that changed,
    // or none for the whole row).
    std::function<void(TField *)> OnDataChange;
    std::function<void()> OnStateChange;
    // Before a post: editors write their text into the fields.
    std::function<void()> OnUpdateData;

Q_SIGNALS:
    void dataChanged();
    void stateChanged();

private:
    friend class TDataLink;
    friend class TDataSet;
    void notify(TDataEvent event, qint64 info, bool controlsDisabled);

    QPointer<TDataSet> m_dataSet;
    QList<TDataLink *> m_links;
    bool m_enabled = true;
};

} // namespace orvo::db
