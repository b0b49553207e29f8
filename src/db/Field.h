#pragma once

#include "db/FieldTypes.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace orvo::db {

class TDataSet;

enum TFieldKind {
    fkData,       // a column of the dataset's result
    fkCalculated, // filled by the dataset's OnCalcFields
    fkLookup,     // read from another dataset by key
};

// A field of a dataset. Data fields are made from the result's columns when
// the dataset opens; calculated and lookup fields are defined by the program
// before opening and stay. A field object lives as long as its dataset, so a
// pointer kept across a close and a new open stays valid (a field whose
// column has gone refuses to be read).
//
// Values are read and written through the dataset's current row. Reading a
// null value as integer, float or logical gives 0 or false, as a date-time the
// zero date-time (30 December 1899), as text the empty text.
class TField {
public:
    TField(TDataSet *dataSet, const QString &name, TFieldType type, int size, TFieldKind kind);

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    TFieldKind FieldKind() const { return m_kind; }
    int Size() const { return m_size; }
    // Position in the dataset's field list (-1 when not in it).
    int Index() const;
    bool Calculated() const { return m_kind == fkCalculated; }
    bool Lookup() const { return m_kind == fkLookup; }

    // Presentation, used by views.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // Read-only fields are not edited through views; the program may still
    // set them.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    // Qt date format for date-time fields ("dd/MM/yyyy"); empty: the date,
    // and the time when it is not midnight.
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format) { m_displayFormat = format; }
    // Input mask for editors, kept for the windows ("!99/99/9900;1;_").
    const QString &EditMask() const { return m_editMask; }
    void SetEditMask(const QString &mask) { m_editMask = mask; }

    // Lookup definition: this dataset's KeyFields are looked up among
    // LookupDataSet's LookupKeyFields; the value is its LookupResultField.
    const QString &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &fields) { m_keyFields = fields; }
    TDataSet *LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet *dataSet);
    const QString &LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString &fields) { m_lookupKeyFields = fields; }
    const QString &LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString &field) { m_lookupResultField = field; }

    // Values of the current row.
    QVariant Value() const;
    void SetValue(const QVariant &value);
    bool IsNull() const { return Value().isNull(); }
    void Clear() { SetValue(QVariant()); }
    QString AsString() const;
    void SetAsString(const QString &value) { SetValue(value); }
    int AsInteger() const;
    void SetAsInteger(int value) { SetValue(value); }
    qint64 AsLargeInt() const;
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(value); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant &value) { SetValue(value); }
    // The value as views show it.
    QString DisplayText() const;
    // The value before the current edit (the stored row's value).
    QVariant OldValue() const;

    // Runs after the field's value changed through SetValue.
    std::function<void(TField &)> OnChange;

    // Text of a value as this field shows it (DisplayText of any row).
    QString textOf(const QVariant &value, bool display) const;

private:
    friend class TDataSet;

    TDataSet *m_dataSet;
    QString m_name;
    TFieldType m_type;
    int m_size;
    TFieldKind m_kind;
    QString m_displayLabel;
    int m_displayWidth = 0;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    QString m_displayFormat;
    QString m_editMask;
    QString m_keyFields;
    QPointer<TDataSet> m_lookupDataSet;
    QString m_lookupKeyFields;
    QString m_lookupResultField;

    // Set by the dataset: where the value lives.
    bool m_defined = false; // made by the program, survives closing
    bool m_active = false;  // in the dataset's current field list
    int m_slot = -1;        // column of a data field, slot of a calculated one
    bool m_autoIncrement = false;
    QString m_origin; // base-table column of a data field
};

// The zero date-time: 30 December 1899 at midnight.
QDateTime zeroDateTime();

} // namespace orvo::db
