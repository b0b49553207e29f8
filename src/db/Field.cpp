/*
 * Implements TField, a column of a TDataSet that stores no value itself: Value, SetValue and
 * OldValue pass through to the owning dataset. The As* getters convert the current value with
 * valueForField and give a zero default (0, false, or midnight of 1899-12-30) when the value or
 * its conversion is null. textOf turns values into text with day-first dates and decimal commas;
 * only DisplayText applies the display format and two-decimal currency.
 */
#include "db/Field.h"

#include "db/DataSet.h"
#include "dialect/EngineError.h"

#include <cmath>

namespace orvo::db {

QDateTime zeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

TField::TField(TDataSet *dataSet, const QString &name, TFieldType type, int size, TFieldKind kind)
    : m_dataSet(dataSet), m_name(name), m_type(type), m_size(size), m_kind(kind)
{
}

int TField::Index() const
{
    // Position in the owning dataset's field list, or -1 when the field is not in it.
    return int(m_dataSet->Fields().indexOf(const_cast<TField *>(this)));
}

int TField::DisplayWidth() const
{
    // An explicit width wins. Otherwise text fields use their size clamped to 1..80, so size 200
    // gives 80 and size 0 gives 1.
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_type) {
    case ftString:
        return qBound(1, m_size, 80);
    case ftMemo:
        return 30;
    case ftDateTime:
        return 18;
    case ftBoolean:
        return 5;
    case ftFloat:
    case ftCurrency:
        return 12;
    default:
        return 10;
    }
}

void TField::SetLookupDataSet(TDataSet *dataSet)
{
    m_lookupDataSet = dataSet;
}

QVariant TField::Value() const
{
    return m_dataSet->fieldValue(this);
}

void TField::SetValue(const QVariant &value)
{
    m_dataSet->setFieldValue(this, value);
}

QVariant TField::OldValue() const
{
    return m_dataSet->oldFieldValue(this);
}

QString TField::textOf(const QVariant &value, bool display) const
{
    // A null or invalid value gives empty text for every type.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (m_type) {
    case ftDateTime: {
        const QDateTime dt = dateTimeOfStored(value);
        // A stored value that cannot be read as a date is shown as its raw text.
        if (!dt.isValid())
            return value.toString();
        if (display && !m_displayFormat.isEmpty())
            return dt.toString(m_displayFormat);
        // A value at midnight shows only the date part.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case ftBoolean:
        // Only a real bool becomes True or False; a stored 1 stays "1".
        if (value.metaType().id() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    case ftFloat:
    case ftCurrency: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        // For example, 1234.5 as currency shows "1234,50" through DisplayText but "1234,5" through
        // AsString. Other values keep up to 15 significant digits.
        QString text = (m_type == ftCurrency && display) ? QString::number(d, 'f', 2) : QString::number(d, 'g', 15);
        text.replace(QLatin1Char('.'), QLatin1Char(','));
        return text;
    }
    default:
        return value.toString();
    }
}

QString TField::AsString() const
{
    return textOf(Value(), false);
}

QString TField::DisplayText() const
{
    return textOf(Value(), true);
}

int TField::AsInteger() const
{
    // The 64-bit value is narrowed to int.
    return int(AsLargeInt());
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    const QVariant converted = valueForField(v, ftInteger, m_name);
    return converted.isNull() ? 0 : converted.toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    const QVariant converted = valueForField(v, ftFloat, m_name);
    return converted.isNull() ? 0 : converted.toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    const QVariant converted = valueForField(v, ftBoolean, m_name);
    return !converted.isNull() && converted.toBool();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return zeroDateTime();
    const QVariant converted = valueForField(v, ftDateTime, m_name);
    return converted.isNull() ? zeroDateTime() : converted.toDateTime();
}

} // namespace orvo::db
