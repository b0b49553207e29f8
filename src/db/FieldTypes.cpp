/*
 * Converts between the engine's field kinds and the values SQLite stores and returns. Declared
 * column types are mapped to a kind and a text size. valueForField coerces an incoming value to a
 * field's kind and throws EngineError with a message naming the field when the value does not fit.
 * storageValue and sqlLiteral then turn the coerced value into what is bound or written into SQL.
 * Date-times travel as "yyyy-MM-dd HH:mm:ss" text, and dateTimeOfStored reads that form back
 * together with the "T" form, fractions, bare dates and day counts.
 */
#include "db/FieldTypes.h"

#include "dialect/EngineError.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <optional>

namespace orvo::db {

namespace {

// Picks the narrowest variant for an integer: 40000 stays an int, while 3000000000 exceeds the int
// range and is held as qlonglong.
QVariant integerValue(qint64 v)
{
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return QVariant(int(v));
    return QVariant(qlonglong(v));
}

// Always throws; being noreturn lets the cases in valueForField that end here have no return
// statement without falling through to the next case.
[[noreturn]] void badValue(const QVariant &value, const QString &kind, const QString &fieldName)
{
    throw EngineError(
        QStringLiteral("\"%1\" não é um valor %2 válido para o campo %3").arg(value.toString(), kind, fieldName));
}

// Blanks around the text are dropped, then the number is parsed in the C form. If that fails and
// the text has a single comma and no dot, the comma is taken as the decimal mark. So "1,5" gives
// 1.5, while "1,234.5" and "1,2,3" give no number.
std::optional<double> numberOfText(QString text)
{
    text = text.trimmed();
    bool ok = false;
    double d = text.toDouble(&ok);
    if (!ok && text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.')))
        d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

} // namespace

DeclaredType fieldTypeOfDeclared(const QString &declared)
{
    // The pattern splits "Varchar(40)" or "Numeric(10, 2)" into the type word and the first
    // number; a second number is matched but discarded. The word may hold blanks, so "double
    // precision" is matched whole.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*([A-Za-z_ ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*\d+\s*)?\))?\s*$)"));
    DeclaredType result;
    const QRegularExpressionMatch m = form.match(declared);
    // When the text does not fit the pattern, the whole declaration is lowered and compared, so a
    // form like "int(x)" falls through to ftUnknown.
    const QString word = (m.hasMatch() ? m.captured(1) : declared).trimmed().toLower();
    // With no size written, captured(2) is empty and reads as 0.
    const int size = m.hasMatch() ? m.captured(2).toInt() : 0;
    auto is = [&](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (word == QLatin1String(w))
                return true;
        return false;
    };
    if (is({"text", "char", "varchar", "nvarchar", "nchar", "character", "string", "alphanumeric"})) {
        result.type = ftString;
        // Only text kinds keep a size: "Text(40)" gives 40, while "Text" or "Text(0)" gives 255.
        result.size = size > 0 ? size : 255;
    } else if (is({"longtext", "memo", "clob", "longchar", "note", "ntext"})) {
        result.type = ftMemo;
    } else if (is({"integer", "long", "int", "bigint", "int4", "int8", "integer4", "mediumint"})) {
        result.type = ftInteger;
    } else if (is({"smallint", "short", "byte", "tinyint", "int2", "integer2", "integer1"})) {
        result.type = ftSmallint;
    } else if (is({"yesno", "bit", "boolean", "logical", "logical1", "bool"})) {
        result.type = ftBoolean;
    } else if (is({"datetime", "date", "time", "timestamp"})) {
        result.type = ftDateTime;
    } else if (is({"double", "float", "single", "real", "numeric", "decimal", "float4", "float8", "ieeesingle",
                   "ieeedouble", "number", "double precision"})) {
        result.type = ftFloat;
    } else if (is({"currency", "money"})) {
        result.type = ftCurrency;
    } else if (is({"counter", "autoincrement", "autoinc", "identity"})) {
        result.type = ftAutoInc;
    } else if (is({"blob", "longbinary", "binary", "varbinary", "image", "general", "oleobject"})) {
        result.type = ftBlob;
    }
    // Unrecognised words, and an empty declaration, leave ftUnknown with size 0.
    return result;
}

QString fieldTypeName(TFieldType type)
{
    switch (type) {
    case ftString:
        return QStringLiteral("Text");
    case ftMemo:
        return QStringLiteral("Memo");
    case ftSmallint:
        return QStringLiteral("SmallInt");
    case ftInteger:
        return QStringLiteral("Integer");
    case ftAutoInc:
        return QStringLiteral("AutoInc");
    case ftBoolean:
        return QStringLiteral("Boolean");
    case ftFloat:
        return QStringLiteral("Float");
    case ftCurrency:
        return QStringLiteral("Currency");
    case ftDateTime:
        return QStringLiteral("DateTime");
    case ftBlob:
        return QStringLiteral("Blob");
    case ftUnknown:
        break;
    }
    // ftUnknown, and any value outside the enum, give "Unknown".
    return QStringLiteral("Unknown");
}

bool isIntegerType(TFieldType type)
{
    return type == ftInteger || type == ftSmallint || type == ftAutoInc;
}

bool isIntegerValue(const QVariant &v)
{
    // Every integer width counts, signed or unsigned; Bool is not among them, so callers that
    // accept logicals as numbers test for Bool on their own.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumericValue(const QVariant &v)
{
    // Float and Double are the only non-integer kinds counted; text holding digits is not numeric
    // here.
    return isIntegerValue(v) || v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

bool isTextType(TFieldType type)
{
    return type == ftString || type == ftMemo;
}

QString dateTimeText(const QDateTime &value)
{
    // The fields as given, never converted between time zones; a blank
    // between day and time, as SQLite's date functions write them.
    return value.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + value.time().toString(QStringLiteral("HH:mm:ss"));
}

QDateTime dateTimeOfStored(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    switch (stored.metaType().id()) {
    case QMetaType::QDateTime:
        return stored.toDateTime();
    case QMetaType::QDate:
        return QDateTime(stored.toDate(), QTime(0, 0));
    default:
        break;
    }
    // Flooring keeps negative counts correct. For 1.5, the whole part adds one day and the
    // fraction 0.5 is 43200 seconds, giving 31 December 1899 at 12:00. For -0.25, the whole part
    // is -1 and the fraction 0.75, giving 29 December at 18:00. The fraction is rounded to whole
    // seconds before it becomes milliseconds.
    if (isNumericValue(stored)) {
        // Day count since 30 December 1899 with the time as the fraction.
        const double days = stored.toDouble();
        const double whole = std::floor(days);
        const qint64 msecs = qint64(std::llround((days - whole) * 86400.0)) * 1000;
        return QDateTime(QDate(1899, 12, 30).addDays(qint64(whole)), QTime(0, 0)).addMSecs(msecs);
    }
    // "yyyy-MM-dd", then " HH:mm" or "THH:mm", ":ss", fractions of any
    // length; a zone suffix (Z, +hh:mm) is left aside: the fields are taken
    // as written.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?\s*(?:Z|[+-]\d{2}:?\d{2})?$)"));
    // Kinds other than text, dates and numbers are also read through toString and must match the
    // pattern.
    const QRegularExpressionMatch m = form.match(stored.toString().trimmed());
    if (!m.hasMatch())
        return {};
    // Missing hour and minute groups capture empty and read as 0, so a bare date is midnight.
    // Impossible dates such as month 13 make the QDate invalid, and the result is then invalid.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     m.captured(7).isEmpty() ? 0 : (m.captured(7) + QStringLiteral("00")).left(3).toInt());
    if (date.isValid() && time.isValid())
        return QDateTime(date, time);
    return {};
}

namespace {

// Dates as the person types them: dd/MM/yyyy with an optional time.
QDateTime dateTimeOfShortForm(const QString &text)
{
    // The strict two-digit forms are tried first; "d/M/yyyy" then also accepts single-digit days
    // and months.
    for (const char *form : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy"}) {
        QDateTime dt = QDateTime::fromString(text, QLatin1String(form));
        if (dt.isValid())
            return dt;
    }
    return {};
}

// "-1" counts as true alongside "1". Any other text, such as "2", gives no answer, and the caller
// reports a bad value.
std::optional<bool> logicalOfText(const QString &text)
{
    const QString t = text.trimmed().toLower();
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("verdadeiro"), QStringLiteral("t"),
                                    QStringLiteral("s"),    QStringLiteral("sim"),        QStringLiteral("yes"),
                                    QStringLiteral("1"),    QStringLiteral("-1")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("falso"), QStringLiteral("f"),
                                   QStringLiteral("n"),     QStringLiteral("não"),   QStringLiteral("nao"),
                                   QStringLiteral("no"),    QStringLiteral("0")};
    if (yes.contains(t))
        return true;
    if (no.contains(t))
        return false;
    return std::nullopt;
}

} // namespace

QVariant valueForField(const QVariant &value, TFieldType type, const QString &fieldName)
{
    // A null or invalid variant becomes the null QVariant before any kind is looked at, so null
    // passes for every kind.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const int id = value.metaType().id();
    switch (type) {
    case ftString:
    case ftMemo:
        // Text fields receive dates in the stored text form, logicals as "True" or "False", and
        // doubles with 15 significant digits, so 0.1 becomes "0.1" rather than a longer expansion.
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            return dateTimeText(dateTimeOfStored(value));
        if (id == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (id == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    case ftInteger:
    case ftSmallint:
    case ftAutoInc: {
        // Each branch below either sets v, returns, or throws, so the dereferences after it always
        // find a value.
        std::optional<qint64> v;
        if (id == QMetaType::Bool) {
            v = value.toBool() ? 1 : 0;
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            // Doubles are rounded, not truncated: 2.5 gives 3 and -2.5 gives -3.
            v = std::llround(value.toDouble());
        } else if (isNumericValue(value)) {
            v = value.toLongLong();
        } else {
            const QString text = value.toString().trimmed();
            // Blank text means null, not zero.
            if (text.isEmpty())
                return QVariant();
            bool ok = false;
            const qint64 n = text.toLongLong(&ok);
            // "42" reads directly. "3.0" and "3,0" read as 3 through numberOfText because they are
            // whole, while "3.5" is refused.
            if (ok)
                v = n;
            else if (auto d = numberOfText(text); d && *d == std::floor(*d))
                v = qint64(*d);
            else
                badValue(value, QStringLiteral("inteiro"), fieldName);
        }
        // A 16-bit field holds what a 16-bit field can hold; anything more
        // would be stored and read back as another number elsewhere.
        if (type == ftSmallint && (*v < -32768 || *v > 32767))
            throw EngineError(QStringLiteral("O valor %1 está fora dos limites do campo %2 (de -32768 a 32767)")
                                  .arg(*v)
                                  .arg(fieldName));
        return integerValue(*v);
    }
    case ftBoolean: {
        if (id == QMetaType::Bool)
            return value;
        // Any non-zero number is true, so both 0.1 and -1 give true.
        if (isNumericValue(value))
            return value.toDouble() != 0;
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return QVariant();
        if (auto b = logicalOfText(text))
            return *b;
        badValue(value, QStringLiteral("lógico"), fieldName);
    }
    case ftFloat:
    case ftCurrency: {
        // Logicals become 1.0 or 0.0; currency is held as a double, the same as float.
        if (id == QMetaType::Bool)
            return value.toBool() ? 1.0 : 0.0;
        if (isNumericValue(value))
            return value.toDouble();
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return QVariant();
        if (auto d = numberOfText(text))
            return *d;
        badValue(value, QStringLiteral("numérico"), fieldName);
    }
    case ftDateTime: {
        // Text is tried in the stored forms first and then in the typed dd/MM/yyyy forms. Other
        // kinds, such as QDateTime, QDate and numbers, go straight to dateTimeOfStored, where a
        // number is a day count.
        if (id == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return QVariant();
            QDateTime dt = dateTimeOfStored(text);
            if (!dt.isValid())
                dt = dateTimeOfShortForm(text);
            if (dt.isValid())
                return dt;
            badValue(value, QStringLiteral("de data"), fieldName);
        }
        QDateTime dt = dateTimeOfStored(value);
        if (!dt.isValid())
            badValue(value, QStringLiteral("de data"), fieldName);
        return dt;
    }
    case ftBlob:
        // Blob fields take what toByteArray yields, with no check.
        return value.toByteArray();
    case ftUnknown:
        break;
    }
    // Unknown kinds, such as expression columns, keep the value unchanged.
    return value;
}

QVariant storageValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        // Dates go through dateTimeOfStored, so a QDate is written with the time 00:00:00.
        return dateTimeText(dateTimeOfStored(value));
    case QMetaType::Bool:
        // Logicals are bound as int 1 or 0, not as Bool.
        return int(value.toBool() ? 1 : 0);
    default:
        return value;
    }
}

QString sqlLiteral(const QVariant &value)
{
    // The value passes through storageValue first, so a literal shows dates and logicals in the
    // same form that binding would.
    const QVariant v = storageValue(value);
    if (v.isNull() || !v.isValid())
        return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::QByteArray)
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(v.toByteArray().toHex()));
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
        const double d = v.toDouble();
        // Seventeen significant digits read back as the same double. NaN and the infinities have
        // no SQL literal and become NULL.
        if (std::isfinite(d))
            return QString::number(d, 'g', 17);
        return QStringLiteral("NULL");
    }
    if (isNumericValue(v))
        return QString::number(v.toLongLong());
    QString text = v.toString();
    // Text, including date text, has each quote doubled: it's becomes 'it''s'.
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString quoteSqlName(const QString &name)
{
    QString n = name;
    // a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace orvo::db
