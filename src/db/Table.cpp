/*
 * Reads a whole table with one SELECT ordered by IndexFieldNames, and searches the loaded rows by
 * those same fields. InternalFetch builds the statement from the table name and index fields.
 * FindKey and FindNearest take their fields from indexFields, which falls back to the dataset's
 * key columns when no index fields are set. The table name and the read-only flag change only
 * while the dataset is closed; the index fields can change while it is open.
 */
#include "db/Table.h"

#include "dialect/EngineError.h"

namespace orvo::db {

TTable::TTable(QObject *parent) : TDBDataSet(parent)
{
}

TTable::~TTable() = default;

void TTable::SetTableName(const QString &name)
{
    // An unchanged name returns before CheckInactive, so assigning the same name to an open table
    // does not throw.
    if (name == m_tableName)
        return;
    CheckInactive();
    m_tableName = name;
}

void TTable::SetIndexFieldNames(const QString &names)
{
    if (names == m_indexFieldNames)
        return;
    // If the reread throws, the previous value is restored, so the property still names the order
    // of the rows that are loaded.
    const QString previous = m_indexFieldNames;
    m_indexFieldNames = names;
    if (Active()) {
        try {
            reopenKeepingPosition();
        } catch (...) {
            m_indexFieldNames = previous;
            throw;
        }
    }
}

void TTable::SetReadOnly(bool readOnly)
{
    CheckInactive();
    m_readOnly = readOnly;
}

bool TTable::CanModify() const
{
    return !m_readOnly && TDBDataSet::CanModify();
}

TDataSet::Fetched TTable::InternalFetch()
{
    if (m_tableName.isEmpty())
        throw EngineError(QStringLiteral("%1: não foi indicada a tabela (TableName)").arg(describe()));
    const QList<TableColumn> info = tableInfo(m_tableName);
    if (info.isEmpty())
        throw EngineError(QStringLiteral("A tabela \"%1\" não existe").arg(m_tableName));
    QStringList order;
    // Each named field must exist, matched without letter case, and the column's own spelling goes
    // into ORDER BY. Text columns get COLLATE NOCASE, so the rows sort the way FindKey and
    // FindNearest compare them: "nome;id" with nome a text column gives ORDER BY nome COLLATE
    // NOCASE, id, with both names quoted.
    for (const QString &name : splitFieldNames(m_indexFieldNames)) {
        const TableColumn *column = nullptr;
        for (const TableColumn &c : info)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                column = &c;
        if (!column)
            throw EngineError(
                QStringLiteral("A tabela \"%1\" não tem o campo \"%2\" (IndexFieldNames)").arg(m_tableName, name));
        const TFieldType type = fieldTypeOfDeclared(column->declared).type;
        order << quoteSqlName(column->name) + (isTextType(type) ? QStringLiteral(" COLLATE NOCASE") : QString());
    }
    QString sql = QStringLiteral("SELECT * FROM %1").arg(quoteSqlName(m_tableName));
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return runSelect(sql, {}, sql, true, m_tableName);
}

QStringList TTable::indexFields()
{
    QStringList fields = splitFieldNames(m_indexFieldNames);
    if (fields.isEmpty())
        for (int c : InternalKeyColumns())
            fields << columns()[c].name;
    if (fields.isEmpty())
        throw EngineError(QStringLiteral("%1: a tabela não tem índice para a busca").arg(describe()));
    return fields;
}

bool TTable::FindKey(const QVariantList &values)
{
    CheckActive();
    const QStringList fields = indexFields();
    // Empty values return false only after indexFields, so a table with no index still throws.
    if (values.isEmpty())
        return false;
    if (values.size() > fields.size())
        throw EngineError(QStringLiteral("%1: mais valores que campos no índice").arg(describe()));
    // Fewer values match a prefix of the index: two values against "a;b;c" locate on "a;b".
    return Locate(fields.mid(0, values.size()).join(QLatin1Char(';')), values, loCaseInsensitive);
}

bool TTable::FindNearest(const QVariantList &values)
{
    CheckActive();
    CheckBrowseMode();
    const QStringList fields = indexFields();
    if (values.isEmpty())
        return false;
    TField *field = FieldByName(fields.front());
    const QVariant wanted = values.front();
    // Depends on the rows already being in index order: the scan stops at the first row that
    // qualifies. Null values never qualify in the non-text branch. SetRecNo counts from 1, hence r
    // + 1.
    for (int r = 0; r < RecordCount(); ++r) {
        const QVariant value = rowValue(r, field);
        bool hit;
        if (isTextType(field->DataType()) || wanted.metaType().id() == QMetaType::QString)
            hit = field->textOf(value, false).startsWith(wanted.toString(), Qt::CaseInsensitive);
        else
            hit = !value.isNull()
                && QVariant::compare(value, valueForField(wanted, field->DataType(), field->FieldName()))
                    != QPartialOrdering::Less;
        if (hit) {
            SetRecNo(r + 1);
            return true;
        }
    }
    return false;
}

} // namespace orvo::db
