#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace orvo {

namespace db {
class TDataSet;
}

// The value list of an SQL text whose parameters are set by position.
using TVarParams = QVariantList;

// Values and their parameter marks (":D0,:D1,:D2") for an SQL IN list; the
// two texts after them are kept for callers and not used here.
struct TSqlParams {
    TVarParams Values;
    QString Marks;
    QString Text1;
    QString Text2;
};

// Positions a dataset on a key and says whether its current row now has it.
// A table is ordered by keyFields first (when its order differs) and opened;
// one value is searched with FindKey and compared, as upper-case text, with
// the field named keyFields; two values (keyFields "A;B") are searched
// together and compared field by field. A query is opened and searched with
// Locate without letter case. No value gives false; more than two values to
// a table, or a dataset of another kind, throw.
bool LocateRecord(db::TDataSet *dataSet, const QString &keyFields, const QVariantList &values);

// The highest value of fieldName in tableName (restricted by condition, for
// example "Where X = 1", or empty) plus 1, run through OrvoSql on query: 1
// for no rows. A query is left with RequestLive true (false when the query
// failed).
void NextValue(db::TDataSet *query, const QString &tableName, const QString &fieldName, QVariant &value,
               const QString &condition);

// Reads a value as true or false: logicals as they are; the numbers 1 and -1
// and the texts "1", "-1", "TRUE", "VERDADEIRO", "T", "S" (any letter case)
// are true; everything else (0, empty text, null, "FALSE", "FALSO", "F", "N",
// other texts, other numbers, dates) is false.
bool IsTrueValue(const QVariant &value);

// An empty values list empties list; otherwise list becomes a copy of it.
void SetValues(TVarParams &list, const QVariantList &values);
// An empty values list empties list; otherwise values are added at its end.
void AppendValues(TVarParams &list, const QVariantList &values);
// Adds a value and its mark: ":D0" for the first, ",:Dn" for the next ones.
void AddParamValue(TSqlParams &params, const QVariant &value);

// The comparison operator written before the colon number index (every colon
// of the text counts, from 0): looking back from that colon, the first pair
// of characters that reads ">=", "<=", "< " or "> ". When none is found, op
// keeps its value.
void OperatorBeforeParam(const QString &sqlText, int index, QString &op);

// The day of date at 00:00:00 after ">=" or "< ", at 23:59:59 (23:59:00
// without whole seconds) after "<=" or "> ", and at 00:00:00 after any other
// operator.
QDateTime DateBound(const QString &op, const QDateTime &date, bool wholeSecond);

} // namespace orvo
