/*
 * Helpers shared by code that runs SQL by position. LocateRecord positions a table (through its
 * index and FindKey) or a query (through Locate) and checks that the current row holds the key.
 * NextValue runs a Max query through OrvoSql and returns the next number. IsTrueValue reads a
 * logical value from numbers and texts. SetValues, AppendValues and AddParamValue build a value
 * list together with its ":Dn" marks. OperatorBeforeParam and DateBound let OrvoSql move a date to
 * the start or end of its day, depending on the comparison written before its parameter.
 */
#include "db/RecordHelpers.h"

#include "db/OrvoSql.h"
#include "db/Query.h"
#include "db/Table.h"
#include "dialect/EngineError.h"
#include "ui/OrvoError.h"

#include <limits>

namespace orvo {

namespace {

// Text of a value for the one-key comparison of LocateRecord.
QString keyText(const db::TField *field, const QVariant &value)
{
    // Dates are turned into text with the field's own formatting, so they compare like the field's
    // AsString.
    if (value.metaType().id() == QMetaType::QDateTime || value.metaType().id() == QMetaType::QDate)
        return field->textOf(value, false);
    return value.toString();
}

bool sameVariant(const db::TField *field, const QVariant &wanted)
{
    const QVariant stored = field->Value();
    // A null matches only a null.
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() && wanted.isNull();
    QVariant converted;
    try {
        // If the wanted value cannot be converted to the field's type, the row cannot hold it, so
        // the result is false rather than an exception.
        converted = db::valueForField(wanted, field->DataType(), field->FieldName());
    } catch (const db::EngineError &) {
        return false;
    }
    return QVariant::compare(stored, converted) == QPartialOrdering::Equivalent;
}

} // namespace

bool LocateRecord(db::TDataSet *dataSet, const QString &keyFields, const QVariantList &values)
{
    if (auto *table = qobject_cast<db::TTable *>(dataSet)) {
        // The index is changed only when it differs.
        if (table->IndexFieldNames() != keyFields)
            table->SetIndexFieldNames(keyFields);
        if (!table->Active())
            table->Open();
        if (values.isEmpty())
            return false;
        if (values.size() == 1) {
            // The result of FindKey is not used; the row it leaves current is checked instead.
            table->FindKey(values);
            const db::TField *field = table->FieldByName(keyFields);
            return field->AsString().toUpper() == keyText(field, values[0]).toUpper();
        }
        if (values.size() > 2)
            throw db::EngineError(QStringLiteral("LocateRecord: a busca numa tabela aceita até dois valores"));
        const QStringList names = db::splitFieldNames(keyFields);
        if (names.size() < 2)
            throw db::EngineError(
                QStringLiteral("LocateRecord: dois valores pedem dois campos em \"%1\"").arg(keyFields));
        table->FindKey(values);
        return sameVariant(table->FieldByName(names[0]), values[0])
            && sameVariant(table->FieldByName(names[1]), values[1]);
    }
    if (auto *query = qobject_cast<db::TQuery *>(dataSet)) {
        if (!query->Active())
            query->Open();
        return query->Locate(keyFields, values, db::loCaseInsensitive);
    }
    throw Error(QStringLiteral("LocateRecord: conversão de tipo inválida (%1)")
                    .arg(dataSet ? QString::fromLatin1(dataSet->metaObject()->className()) : QStringLiteral("nil")));
}

void NextValue(db::TDataSet *query, const QString &tableName, const QString &fieldName, QVariant &value,
               const QString &condition)
{
    auto *q = qobject_cast<db::TQuery *>(query);
    // The Max query only reads, so it is opened without live editing; live editing is switched
    // back on afterwards.
    if (q)
        q->SetRequestLive(false);
    OrvoSql(query,
            QStringLiteral("Select Max(") + fieldName + QStringLiteral(") As Max_") + fieldName
                + QStringLiteral(" From ") + tableName + QLatin1Char(' ') + condition);
    const db::TField *field = query->FieldByName(QStringLiteral("Max_") + fieldName);
    // No rows, or only nulls, give an empty Max, read as 0, so the result is 1.
    const qint64 highest = field->AsString().isEmpty() ? 0 : field->AsLargeInt();
    // The result stays an int while it fits. For example, a maximum of 2147483647 gives 2147483648
    // as a qint64.
    value = highest + 1 <= std::numeric_limits<int>::max() ? QVariant(int(highest + 1)) : QVariant(highest + 1);
    if (q)
        q->SetRequestLive(true);
}

bool IsTrueValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    // Integers are handled first, so 1, -1 and 0 are decided without conversion. Any other
    // integer, such as 2, falls through to the numeric test and is false.
    if (db::isIntegerValue(value)) {
        const qint64 v = value.toLongLong();
        if (v == 1 || v == -1)
            return true;
        if (v == 0)
            return false;
    }
    if (value.isNull() || !value.isValid())
        return false;
    if (db::isNumericValue(value)) {
        const double d = value.toDouble();
        return d == 1 || d == -1;
    }
    if (value.metaType().id() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    if (text == QLatin1String("0") || text.isEmpty())
        return false;
    if (text == QLatin1String("1") || text == QLatin1String("-1"))
        return true;
    const QString upper = text.toUpper();
    // For example, "s" becomes "S" and is true.
    return upper == QLatin1String("TRUE") || upper == QLatin1String("VERDADEIRO") || upper == QLatin1String("T")
        || upper == QLatin1String("S");
}

void SetValues(TVarParams &list, const QVariantList &values)
{
    list = values;
}

void AppendValues(TVarParams &list, const QVariantList &values)
{
    // An empty list clears the values rather than leaving them unchanged.
    if (values.isEmpty())
        list.clear();
    else
        list += values;
}

void AddParamValue(TSqlParams &params, const QVariant &value)
{
    if (params.Values.isEmpty())
        SetValues(params.Values, {value});
    else
        AppendValues(params.Values, {value});
    // n is the index of the value just added. Three calls give the marks ":D0,:D1,:D2".
    const qsizetype n = params.Values.size() - 1;
    if (n <= 0)
        params.Marks += QStringLiteral(":D") + QString::number(n);
    else
        params.Marks += QStringLiteral(",:D") + QString::number(n);
}

void OperatorBeforeParam(const QString &sqlText, int index, QString &op)
{
    int count = 0;
    for (qsizetype i = 0; i < sqlText.size(); ++i) {
        if (sqlText[i] != QLatin1Char(':'))
            continue;
        if (count++ != index)
            continue;
        // The backward scan starts at the colon itself and can run to the start of the text. The
        // first pair that matches wins.
        for (qsizetype p = i; p >= 0; --p) {
            const QString pair = sqlText.mid(p, 2);
            if (pair == QLatin1String(">=") || pair == QLatin1String("<=") || pair == QLatin1String("< ")
                || pair == QLatin1String("> ")) {
                op = pair;
                return;
            }
        }
        // If the text has fewer colons than index + 1, the loop ends without a match and op keeps
        // its value.
        return;
    }
}

QDateTime DateBound(const QString &op, const QDateTime &date, bool wholeSecond)
{
    QTime time(0, 0, 0);
    // "> " needs its trailing blank: ">:D0" matches no operator, so the time is midnight. Without
    // whole seconds, "<=" gives 23:59:00 instead of 23:59:59.
    if (op == QLatin1String("<=") || op == QLatin1String("> "))
        time = wholeSecond ? QTime(23, 59, 59) : QTime(23, 59, 0);
    return QDateTime(date.date(), time);
}

} // namespace orvo
