#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace orvo::db {

// Kinds of field the engine knows. The declared type of a column decides the
// kind (fieldTypeOfDeclared); columns without one (expressions) take the kind
// of the values they hold.
enum TFieldType {
    ftUnknown,
    ftString,   // text of a given size
    ftMemo,     // long text
    ftSmallint, // 16-bit integer
    ftInteger,
    ftAutoInc, // integer numbered by the database
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDateTime,
    ftBlob,
};

struct DeclaredType {
    TFieldType type = ftUnknown;
    int size = 0; // characters of a text field
};

// Reads an SQLite declared type written with the Access type words: Text(40),
// Integer, Long, SmallInt, YesNo, DateTime, Double, Currency, LongText, ...
DeclaredType fieldTypeOfDeclared(const QString &declared);

// Name of a field type for messages and listings ("Text", "Integer", ...).
QString fieldTypeName(TFieldType type);

bool isIntegerType(TFieldType type);
// Whether a value holds an integer of any width, or any number.
bool isIntegerValue(const QVariant &value);
bool isNumericValue(const QVariant &value);
bool isTextType(TFieldType type);

// The text form in which date-times are stored: "yyyy-MM-dd HH:mm:ss",
// SQLite's own (what its date functions write and most tools use).
QString dateTimeText(const QDateTime &value);
// Reads a stored date-time: the stored form, the same with a "T" instead of
// the blank (as this program stored them before, and as Qt writes them),
// either with fractions of a second, a date alone, or a day count since 30
// December 1899 (the Access form). An invalid QDateTime when the text is none
// of these.
QDateTime dateTimeOfStored(const QVariant &stored);

// Converts a value to what a field of the given type holds (null stays null).
// Throws EngineError with a message naming the field when it cannot.
QVariant valueForField(const QVariant &value, TFieldType type, const QString &fieldName);

// What is bound into SQLite for a value: date-times as their text form,
// logicals as 1/0, everything else unchanged. Null stays null.
QVariant storageValue(const QVariant &value);

// An SQL literal for a value, for statements that take no bound parameters:
// text quoted with doubled quotes, numbers as written, NULL, date-times as
// their quoted text form, logicals 1/0, byte arrays as X'..'.
QString sqlLiteral(const QVariant &value);

// An identifier quoted for SQLite ("name", inner quotes doubled).
QString quoteSqlName(const QString &name);

} // namespace orvo::db
