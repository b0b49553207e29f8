#pragma once

#include "db/DBDataSet.h"
#include "db/SqlText.h"

namespace orvo::db {

// A parameter of a query: ":name" in its text. Every mention of the same
// name (letter case ignored) takes the one value.
class TParam {
public:
    explicit TParam(const QString &name = QString()) : m_name(name) {}

    const QString &Name() const { return m_name; }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &value)
    {
        m_value = value;
        m_bound = true;
    }
    bool IsNull() const { return m_value.isNull(); }
    // Whether a value was given (an unbound parameter is bound as null).
    bool Bound() const { return m_bound; }
    void Clear()
    {
        m_value = QVariant();
        m_bound = false;
    }
    void SetAsString(const QString &v) { SetValue(v); }
    void SetAsInteger(int v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v); }
    void SetAsDateTime(const QDateTime &v) { SetValue(v); }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }

private:
    QString m_name;
    QVariant m_value;
    bool m_bound = false;
    TFieldType m_dataType = ftUnknown;
};

// An SQL text in the Access dialect with named parameters. Open runs a text
// that returns rows, ExecSQL any other (DDL included). With RequestLive, a
// result whose columns all come from one table is editable and written back
// to it. With a master DataSource, parameters named like the master's fields
// take the values of its current row, and the query opens again when the
// master moves or those values change. OrderBy, when given, takes the place
// of the text's own ORDER BY.
class TQuery : public TDBDataSet {
    Q_OBJECT
public:
    explicit TQuery(QObject *parent = nullptr);
    ~TQuery() override;

    QString SQL() const { return m_sql; }
    // Closes the query and reads the parameters of the new text (their
    // values are cleared); the OrderBy of the old text goes with it.
    void SetSQL(const QString &sql);

    // A field or result column to order the rows by.
    struct OrderField {
        QString name;
        bool descending = false;
        bool operator==(const OrderField &) const = default;
    };
    // The order the rows come in: the fields named, in place of the ORDER BY
    // of the text (outside parentheses, literals and comments), or after the
    // text when it has none. Empty: the text's own order. Setting it closes
    // the query and keeps the text and the parameters' values.
    const QList<OrderField> &OrderBy() const { return m_orderBy; }
    void SetOrderBy(const QList<OrderField> &fields);
    // The text that Open runs: SQL with OrderBy in its place.
    QString OrderedSQL() const;
    int ParamCount() const { return int(m_params.size()); }
    // By position (order of first mention in the text).
    TParam &Params(int index);
    TParam &ParamByName(const QString &name);
    TParam *FindParam(const QString &name);

    bool RequestLive() const { return m_requestLive; }
    void SetRequestLive(bool live) { m_requestLive = live; }
    TDataSource *DataSource() const { return m_master.DataSource(); }
    void SetDataSource(TDataSource *source);

    // Runs a statement that returns no rows.
    void ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }
    void Prepare() {}
    void UnPrepare() {}

protected:
    Fetched InternalFetch() override;

private:
    class MasterLink : public TDataLink {
    public:
        explicit MasterLink(TQuery &query) : TDataLink(false), m_query(query) {}

    protected:
        void DataEvent(TDataEvent event, qint64 info) override;

    private:
        TQuery &m_query;
    };

    QVariantList masterValues() const;
    void takeMasterValues();
    void masterChanged();
    QVariantList valuesPerMention(const QList<SqlParameterRef> &refs) const;

    QString m_sql;
    QList<OrderField> m_orderBy;
    QList<SqlParameterRef> m_refs;
    QList<TParam> m_params;
    bool m_requestLive = false;
    int m_rowsAffected = 0;
    MasterLink m_master{*this};
    QVariantList m_usedMasterValues;
    bool m_following = false;
};

} // namespace orvo::db
