#pragma once

#include "db/DataSource.h"
#include "db/Field.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace orvo::db {

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

// A dataset: the rows of a result held in memory, a current row, the fields
// of that row, the states inactive / browse / edit / insert and the events
// the program hooks. Subclasses say where rows come from (InternalFetch) and
// how changes are written (InternalInsertRow, InternalUpdateRow,
// InternalDeleteRow); the protected Do... steps run the events and may be
// extended by subclasses.
//
// An exception from a before-step (BeforePost, BeforeEdit, ..., orvo::EAbort
// included) stops the operation: the dataset stays in its state with its
// values. An exception from OnNewRecord abandons the new row.
class TDataSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(TDataSet &)>;

    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active);
    TDataSetState State() const { return m_state; }

    // Fields: the data fields of the result (in column order) followed by the
    // fields the program defined, or in the order given by SetFieldOrder.
    const QList<TField *> &Fields() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    TField *Field(int index) const { return m_fields.value(index); }
    // Throws EngineError when the dataset has no field of that name (letter
    // case ignored).
    TField *FieldByName(const QString &name) const;
    TField *FindField(const QString &name) const;
    QStringList FieldNames() const;
    // Defines a calculated field, filled by OnCalcFields.
    TField *AddCalculatedField(const QString &name, TFieldType type, int size = 0);
    // Defines a lookup field: keyFields of this dataset looked up among
    // lookupKeyFields of lookupDataSet, giving its resultField.
    TField *AddLookupField(const QString &name, TFieldType type, int size, const QString &keyFields,
                           TDataSet *lookupDataSet, const QString &lookupKeyFields, const QString &resultField);
    // Order of the fields from the next open on (names not listed follow in
    // their own order).
    void SetFieldOrder(const QStringList &names);

    // Navigation. Moving while editing posts the row when it was changed and
    // cancels it otherwise.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_rows.isEmpty(); }
    int RecordCount() const { return int(m_rows.size()); }
    // 1-based number of the current row; 0 when there is none.
    int RecNo() const { return m_current + 1; }
    void SetRecNo(int recNo);
    // Moves to the first row whose keyFields (";"-separated) hold values;
    // false, and the cursor where it was, when none does.
    bool Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options = 0);
    // The resultFields (";"-separated: a list) of the first row whose
    // keyFields hold values, without moving; null when none.
    QVariant Lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields) const;
    // Reads the rows again, staying on the same row when it is still there.
    void Refresh();

    // Editing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    bool Modified() const { return m_modified; }
    virtual bool CanModify() const;

    // Views stop following the dataset until the matching EnableControls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Values of any row, for views (row 0-based). Calculated fields are
    // computed for that row; the current row in edit shows the edit.
    QVariant rowValue(int row, const TField *field) const;

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event BeforeRefresh, AfterRefresh;
    Event OnNewRecord, OnCalcFields;

protected:
    struct Column {
        QString name;
        TFieldType type = ftUnknown;
        int size = 0;
        bool required = false;
        bool autoIncrement = false;
        QString origin; // column of the base table; empty: not written back
    };
    struct Fetched {
        QList<Column> columns;
        QList<QVector<QVariant>> rows;
    };

    // Runs the dataset's statement. Throws EngineError.
    virtual Fetched InternalFetch() = 0;
    // After closing (and after a failed open): release the connection.
    virtual void InternalClosed() {}
    virtual bool InternalCanModify() const { return false; }
    // Writing changes. Values are per column of the last fetch; an insert may
    // complete them (numbers and defaults given by the database).
    virtual void InternalInsertRow(QVector<QVariant> &values);
    virtual void InternalUpdateRow(const QVector<QVariant> &oldValues, QVector<QVariant> &values);
    virtual void InternalDeleteRow(const QVector<QVariant> &values);
    // Columns that identify a row for Refresh (empty: the whole row).
    virtual QList<int> InternalKeyColumns() const { return {}; }
    const QList<Column> &columns() const { return m_columns; }

    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforeInsert();
    virtual void DoAfterInsert();
    virtual void DoOnNewRecord();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoBeforeRefresh();
    virtual void DoAfterRefresh();
    virtual void DoOnCalcFields();

    // Tells the linked consumers.
    void DataEvent(TDataEvent event, qint64 info = 0);
    void CheckActive() const;
    void CheckInactive() const;
    // A message naming this dataset.
    QString describe() const;
    // Reads the rows again (keeping the position) when open.
    void reopenKeepingPosition();

private:
    friend class TField;
    friend class TDataSource;

    struct Row {
        QVector<QVariant> data;
        QVector<QVariant> calc;
        bool calcValid = false;
    };

    QVariant fieldValue(const TField *field) const;
    void setFieldValue(TField *field, const QVariant &value);
    QVariant oldFieldValue(const TField *field) const;
    QVariant valueInRow(const Row &row, const TField *field) const;
    void ensureCalc(const Row &row) const;
    QVariant lookupValue(const Row &row, const TField *field) const;
    const Row *readRow() const;
    int findRow(const QString &keyFields, const QVariantList &values, TLocateOptions options) const;
    QList<TField *> fieldsOf(const QString &names) const;
    void buildFields(const QList<Column> &columns);
    void applyFetch(Fetched &&fetched, bool keepPosition);
    void moveTo(int row);
    void insertAt(bool atEnd);
    void cancelInsert();
    void setState(TDataSetState state);
    Row blankRow() const;
    bool hasCalcFields() const;
    void checkField(const TField *field) const;

    std::vector<std::unique_ptr<TField>> m_allFields;
    QList<TField *> m_fields;
    QStringList m_fieldOrder;
    QList<Column> m_columns;
    QList<Row> m_rows;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    TDataSetState m_state = dsInactive;
    Row m_edit;
    int m_beforeInsert = -1;
    bool m_modified = false;
    mutable const Row *m_calcRow = nullptr;
    int m_calcCount = 0;
    int m_disableCount = 0;
    QList<QPointer<TDataSource>> m_sources;
};

// The field names of a ";"-separated list, trimmed, empty ones left out.
QStringList splitFieldNames(const QString &names);

} // namespace orvo::db
