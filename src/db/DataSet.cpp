/*
 * Keeps a fetched result in memory as rows and drives the dataset life cycle. Open fetches through
 * InternalFetch, builds TField objects and enters dsBrowse; navigation moves m_current and sets
 * the bof and eof flags. Edit and Insert copy a row into the m_edit buffer, Post writes it through
 * the Internal*Row hooks and copies it back, and Cancel discards it. Each change is announced to
 * registered TDataSource objects through DataEvent, and each step runs the matching user callback
 * through a Do* function. Calculated fields are filled lazily per row by OnCalcFields, and lookup
 * fields read another open dataset by key.
 */
#include "db/DataSet.h"

#include "dialect/EngineError.h"

namespace orvo::db {

namespace {

// Restores a value when the scope ends, also on exceptions.
template <typename T>
class Restore {
public:
    // Saves the current value and sets the new one; the destructor puts the saved value back even
    // when an exception leaves the scope.
    Restore(T &ref, T value) : m_ref(ref), m_saved(ref) { m_ref = value; }
    ~Restore() { m_ref = m_saved; }

private:
    T &m_ref;
    T m_saved;
};

bool sameValue(const TField *field, const QVariant &stored, const QVariant &wanted, TLocateOptions options)
{
    // NULL matches only NULL.
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() && wanted.isNull();
    const TFieldType type = field->DataType();
    // Text-like kinds compare by displayed text, with optional case folding. A partial key is a
    // prefix match, so ab finds abc.
    if (isTextType(type) || type == ftUnknown || type == ftBlob) {
        const QString a = field->textOf(stored, false);
        const QString b = wanted.toString();
        const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options & loPartialKey)
            return a.startsWith(b, cs);
        return a.compare(b, cs) == 0;
    }
    // Other kinds compare as values of the field's kind ("7" finds 7).
    QVariant converted;
    try {
        // A value that cannot be converted to the field's kind, or that converts to NULL, matches
        // nothing instead of throwing.
        converted = valueForField(wanted, type, field->FieldName());
    } catch (const EngineError &) {
        return false;
    }
    if (converted.isNull())
        return false;
    // Date-times compare as instants after the stored value is turned into a QDateTime.
    if (type == ftDateTime)
        return dateTimeOfStored(stored) == converted.toDateTime();
    return QVariant::compare(stored, converted) == QPartialOrdering::Equivalent;
}

} // namespace

QStringList splitFieldNames(const QString &names)
{
    QStringList result;
    // Names are separated by semicolons, and blanks are dropped; A; B;;C gives A, B, C.
    for (const QString &part : names.split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            result << part.trimmed();
    return result;
}

TDataSet::TDataSet(QObject *parent) : QObject(parent)
{
}

TDataSet::~TDataSet()
{
    // Consumers learn that the dataset is gone through their QPointer; the
    // connection is released by the subclass's destructor closing first.
    const QList<QPointer<TDataSource>> sources = m_sources;
    for (const QPointer<TDataSource> &source : sources)
        if (source)
            source->SetDataSet(nullptr);
}

QString TDataSet::describe() const
{
    // Falls back to the class name without its namespace; for example orvo::db::TDBDataSet gives
    // TDBDataSet.
    return objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1)
                                  : objectName();
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EngineError(QStringLiteral("%1: operação não permitida com o conjunto de dados fechado").arg(describe()));
}

void TDataSet::CheckInactive() const
{
    if (Active())
        throw EngineError(QStringLiteral("%1: operação não permitida com o conjunto de dados aberto").arg(describe()));
}

void TDataSet::setState(TDataSetState state)
{
    // Sources hear of a state change only when the state actually differs.
    if (m_state == state)
        return;
    m_state = state;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, qint64 info)
{
    // Sources deleted meanwhile are skipped; each one is told whether controls are disabled.
    const QList<QPointer<TDataSource>> sources = m_sources;
    for (const QPointer<TDataSource> &source : sources)
        if (source)
            source->notify(event, info, m_disableCount > 0);
}

void TDataSet::DisableControls()
{
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    // Calls nest as a counter. An extra EnableControls at zero is ignored, and only the last one
    // re-announces the layout and state.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        DataEvent(deLayoutChange);
        DataEvent(deUpdateState);
    }
}

// ---- fields -------------------------------------------------------------

TField *TDataSet::FindField(const QString &name) const
{
    for (TField *f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return f;
    throw EngineError(QStringLiteral("%1: campo \"%2\" não encontrado").arg(describe(), name));
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (TField *f : m_fields)
        names << f->FieldName();
    return names;
}

QList<TField *> TDataSet::fieldsOf(const QString &names) const
{
    QList<TField *> result;
    for (const QString &name : splitFieldNames(names))
        result << FieldByName(name);
    return result;
}

TField *TDataSet::AddCalculatedField(const QString &name, TFieldType type, int size)
{
    CheckInactive();
    // Defined fields are owned by m_allFields; the returned pointer lives as long as the dataset.
    // The field becomes active and visible at the next Open or Close.
    auto field = std::make_unique<TField>(this, name, type, size, fkCalculated);
    field->m_defined = true;
    TField *raw = field.get();
    m_allFields.push_back(std::move(field));
    return raw;
}

TField *TDataSet::AddLookupField(const QString &name, TFieldType type, int size, const QString &keyFields,
                                 TDataSet *lookupDataSet, const QString &lookupKeyFields, const QString &resultField)
{
    CheckInactive();
    auto field = std::make_unique<TField>(this, name, type, size, fkLookup);
    field->m_defined = true;
    field->SetKeyFields(keyFields);
    field->SetLookupDataSet(lookupDataSet);
    field->SetLookupKeyFields(lookupKeyFields);
    field->SetLookupResultField(resultField);
    TField *raw = field.get();
    m_allFields.push_back(std::move(field));
    return raw;
}

void TDataSet::SetFieldOrder(const QStringList &names)
{
    m_fieldOrder = names;
}

bool TDataSet::hasCalcFields() const
{
    for (TField *f : m_fields)
        if (f->m_kind == fkCalculated)
            return true;
    return false;
}

void TDataSet::buildFields(const QList<Column> &columns)
{
    // Data fields are matched by name to fields from earlier opens, so TField pointers survive a
    // reopen. A field whose column disappeared stays inactive in m_allFields.
    for (auto &f : m_allFields)
        f->m_active = false;
    QList<TField *> fields;
    for (int i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        TField *field = nullptr;
        for (auto &f : m_allFields)
            if (!f->m_defined && !f->m_active && f->m_name.compare(c.name, Qt::CaseInsensitive) == 0) {
                field = f.get();
                break;
            }
        if (!field) {
            m_allFields.push_back(std::make_unique<TField>(this, c.name, c.type, c.size, fkData));
            field = m_allFields.back().get();
        }
        field->m_name = c.name;
        field->m_type = c.type;
        field->m_size = c.size;
        field->m_required = c.required;
        field->m_autoIncrement = c.autoIncrement;
        field->m_origin = c.origin;
        // A data field's slot is its column index in each row's data.
        field->m_slot = i;
        field->m_active = true;
        fields << field;
    }
    // Calculated fields get consecutive slots in each row's calc vector; lookup fields get no
    // storage.
    int calcSlot = 0;
    for (auto &f : m_allFields) {
        if (!f->m_defined)
            continue;
        if (f->m_kind == fkCalculated)
            f->m_slot = calcSlot++;
        f->m_active = true;
        fields << f.get();
    }
    m_calcCount = calcSlot;
    // Names in m_fieldOrder come first in that order, and the rest keep their natural order; for
    // example, an order of B over A, B, C gives B, A, C.
    if (!m_fieldOrder.isEmpty()) {
        QList<TField *> ordered;
        for (const QString &name : m_fieldOrder)
            for (TField *f : fields)
                if (!ordered.contains(f) && f->m_name.compare(name, Qt::CaseInsensitive) == 0)
                    ordered << f;
        for (TField *f : fields)
            if (!ordered.contains(f))
                ordered << f;
        fields = ordered;
    }
    m_fields = fields;
}

void TDataSet::checkField(const TField *field) const
{
    // A field is only readable while open and while it belongs to the current result.
    CheckActive();
    if (!field->m_active)
        throw EngineError(
            QStringLiteral("%1: o campo \"%2\" não pertence ao resultado aberto").arg(describe(), field->m_name));
}

TDataSet::Row TDataSet::blankRow() const
{
    Row row;
    row.data.resize(m_columns.size());
    return row;
}

const TDataSet::Row *TDataSet::readRow() const
{
    // Precedence: the row being calculated, then the edit buffer while editing, then the current
    // row; with no current row there is nothing to read.
    if (m_calcRow)
        return m_calcRow;
    if ((m_state == dsEdit || m_state == dsInsert) && m_current >= 0)
        return &m_edit;
    if (m_current >= 0 && m_current < m_rows.size())
        return &m_rows[m_current];
    return nullptr;
}

void TDataSet::ensureCalc(const Row &row) const
{
    // Values are computed once per row until calcValid is cleared.
    if (row.calcValid || m_calcCount == 0)
        return;
    Row &r = const_cast<Row &>(row);
    r.calc = QVector<QVariant>(m_calcCount);
    TDataSet *self = const_cast<TDataSet *>(this);
    // While OnCalcFields runs, reads and writes go to this row in state dsCalcFields; both are
    // restored afterwards.
    Restore<const Row *> calcRow(self->m_calcRow, &row);
    Restore<TDataSetState> state(self->m_state, dsCalcFields);
    // Marked valid before the callback, so reading a calculated field inside it does not start
    // another calculation; an exception clears the mark again.
    r.calcValid = true;
    try {
        self->DoOnCalcFields();
    } catch (...) {
        r.calcValid = false;
        throw;
    }
}

QVariant TDataSet::lookupValue(const Row &row, const TField *field) const
{
    TDataSet *target = field->LookupDataSet();
    // A missing or closed lookup dataset gives NULL instead of an error.
    if (!target || !target->Active())
        return QVariant();
    QVariantList keys;
    for (const QString &name : splitFieldNames(field->KeyFields())) {
        TField *key = FieldByName(name);
        keys << valueInRow(row, key);
    }
    return target->Lookup(field->LookupKeyFields(), keys, field->LookupResultField());
}

QVariant TDataSet::valueInRow(const Row &row, const TField *field) const
{
    switch (field->m_kind) {
    case fkData:
        return row.data.value(field->m_slot);
    case fkCalculated:
        ensureCalc(row);
        return row.calc.value(field->m_slot);
    case fkLookup:
        return lookupValue(row, field);
    }
    return QVariant();
}

QVariant TDataSet::fieldValue(const TField *field) const
{
    checkField(field);
    const Row *row = readRow();
    return row ? valueInRow(*row, field) : QVariant();
}

QVariant TDataSet::rowValue(int row, const TField *field) const
{
    checkField(field);
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    // While the current row is being edited or inserted, its values come from the edit buffer.
    if (row == m_current && (m_state == dsEdit || m_state == dsInsert))
        return valueInRow(m_edit, field);
    return valueInRow(m_rows[row], field);
}

QVariant TDataSet::oldFieldValue(const TField *field) const
{
    checkField(field);
    // During an insert there is no old row, so the result is NULL.
    if (m_current < 0 || m_state == dsInsert)
        return QVariant();
    return valueInRow(m_rows[m_current], field);
}

void TDataSet::setFieldValue(TField *field, const QVariant &value)
{
    checkField(field);
    // During calculation, only calculated fields of the row being calculated may be set.
    if (m_state == dsCalcFields) {
        if (field->m_kind != fkCalculated || !m_calcRow)
            throw EngineError(
                QStringLiteral("%1: só campos calculados podem ser alterados no cálculo").arg(describe()));
        Row &r = const_cast<Row &>(*m_calcRow);
        r.calc[field->m_slot] = valueForField(value, field->m_type, field->m_name);
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        throw EngineError(QStringLiteral("%1: o conjunto de dados não está em edição ou inserção").arg(describe()));
    if (field->m_kind == fkCalculated)
        throw EngineError(
            QStringLiteral("%1: o campo calculado \"%2\" só muda no cálculo").arg(describe(), field->m_name));
    if (field->m_kind == fkLookup) {
        // Choosing a looked-up value sets the key fields to that row's keys.
        TDataSet *target = field->LookupDataSet();
        if (!target || !target->Active())
            throw EngineError(
                QStringLiteral("%1: a consulta do campo \"%2\" não está aberta").arg(describe(), field->m_name));
        // Choosing a looked-up value works in reverse: the row whose result field equals the value
        // is found, and its key values are copied into this row's key fields. For two key fields
        // A;B, the lookup returns a list of two values.
        const QList<TField *> keys = fieldsOf(field->KeyFields());
        if (value.isNull()) {
            for (TField *key : keys)
                key->SetValue(QVariant());
            return;
        }
        const QVariant found = target->Lookup(field->LookupResultField(), {value}, field->LookupKeyFields());
        if (found.isNull())
            throw EngineError(
                QStringLiteral("%1: \"%2\" não existe em %3").arg(describe(), value.toString(), target->describe()));
        const QVariantList values = keys.size() > 1 ? found.toList() : QVariantList{found};
        for (int i = 0; i < keys.size(); ++i)
            keys[i]->SetValue(values.value(i));
        return;
    }
    QVariant converted = valueForField(value, field->m_type, field->m_name);
    // A text longer than the field's size is refused when a size is set.
    if (field->m_type == ftString && field->m_size > 0 && converted.toString().size() > field->m_size)
        throw EngineError(QStringLiteral("O texto é longo demais para o campo %1 (até %2 caracteres)")
                              .arg(field->m_name)
                              .arg(field->m_size));
    m_edit.data[field->m_slot] = converted;
    // Calculated values are recomputed after any data change.
    m_edit.calcValid = false;
    m_modified = true;
    DataEvent(deFieldChange, field->Index());
    if (field->OnChange)
        field->OnChange(*field);
}

// ---- open and close ----------------------------------------------------

void TDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TDataSet::Open()
{
    if (Active())
        return;
    DoBeforeOpen();
    Fetched fetched;
    // If the fetch fails, InternalClosed lets the subclass release its database. BeforeOpen has
    // then run, but AfterOpen never will.
    try {
        fetched = InternalFetch();
    } catch (...) {
        InternalClosed();
        throw;
    }
    m_columns = fetched.columns;
    buildFields(m_columns);
    m_rows.clear();
    for (QVector<QVariant> &values : fetched.rows)
        m_rows.append(Row{std::move(values), {}, false});
    m_current = m_rows.isEmpty() ? -1 : 0;
    // bof is set even when rows exist, while eof is set only for an empty result.
    m_bof = true;
    m_eof = m_rows.isEmpty();
    m_modified = false;
    m_state = dsBrowse;
    DataEvent(deLayoutChange);
    DataEvent(deUpdateState);
    DoAfterOpen();
    DoAfterScroll();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    DoBeforeClose();
    // A pending edit or insert is discarded, not posted.
    m_state = dsInactive;
    m_rows.clear();
    m_edit = Row();
    m_current = -1;
    m_bof = m_eof = true;
    m_modified = false;
    for (auto &f : m_allFields)
        f->m_active = false;
    m_fields.clear();
    // While closed, only defined fields stay listed.
    for (auto &f : m_allFields)
        if (f->m_defined)
            m_fields << f.get();
    InternalClosed();
    DataEvent(deLayoutChange);
    DataEvent(deUpdateState);
    DoAfterClose();
}

void TDataSet::applyFetch(Fetched &&fetched, bool keepPosition)
{
    // Identify the current row to find it again.
    QList<int> keyColumns = InternalKeyColumns();
    QVector<QVariant> key;
    // The current row is identified by its key columns, or by all its values when there is no key.
    if (keepPosition && m_current >= 0) {
        const QVector<QVariant> &data = m_rows[m_current].data;
        if (keyColumns.isEmpty())
            key = data;
        else
            for (int c : keyColumns)
                key << data.value(c);
    }
    const int oldCurrent = m_current;
    // The layout is unchanged only when column names and types match in order; otherwise fields
    // are rebuilt and the position search is skipped.
    bool sameLayout = fetched.columns.size() == m_columns.size();
    for (int i = 0; sameLayout && i < m_columns.size(); ++i)
        sameLayout = m_columns[i].name == fetched.columns[i].name && m_columns[i].type == fetched.columns[i].type;
    m_columns = fetched.columns;
    if (!sameLayout) {
        buildFields(m_columns);
        keyColumns = InternalKeyColumns();
    }
    m_rows.clear();
    for (QVector<QVariant> &values : fetched.rows)
        m_rows.append(Row{std::move(values), {}, false});
    int found = -1;
    if (!key.isEmpty() && sameLayout) {
        for (int r = 0; r < m_rows.size() && found < 0; ++r) {
            const QVector<QVariant> &data = m_rows[r].data;
            bool match = true;
            if (keyColumns.isEmpty())
                match = data == key;
            else
                for (int i = 0; match && i < keyColumns.size(); ++i)
                    match = data.value(keyColumns[i]) == key.value(i);
            if (match)
                found = r;
        }
    }
    if (found < 0)
        found = m_rows.isEmpty() ? -1 : qBound(0, oldCurrent, int(m_rows.size()) - 1);
    m_current = found;
    m_bof = m_current <= 0;
    m_eof = m_rows.isEmpty();
    DataEvent(sameLayout ? deDataSetChange : deLayoutChange);
}

void TDataSet::Refresh()
{
    CheckActive();
    // A pending edit is posted or cancelled before the fetch.
    CheckBrowseMode();
    DoBeforeRefresh();
    applyFetch(InternalFetch(), true);
    DoAfterRefresh();
}

// Unlike Refresh, a closed dataset is ignored and no refresh callbacks run, but AfterScroll does.
void TDataSet::reopenKeepingPosition()
{
    if (!Active())
        return;
    CheckBrowseMode();
    applyFetch(InternalFetch(), true);
    DoAfterScroll();
}

// ---- navigation ----------------------------------------------------------

void TDataSet::moveTo(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    DataEvent(deDataSetScroll);
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    moveTo(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    moveTo(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
    DoAfterScroll();
}

// Clamps to the rows and returns the distance moved; for example, at row 3 of 5, MoveBy(10) goes
// to row 4, sets eof and returns 1. BeforeScroll runs even when no move follows.
int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    DoBeforeScroll();
    const int count = int(m_rows.size());
    int target = m_current + distance;
    if (distance > 0) {
        m_bof = false;
        if (target >= count) {
            target = count - 1;
            m_eof = true;
        }
    } else {
        m_eof = false;
        if (target < 0) {
            target = count > 0 ? 0 : -1;
            m_bof = true;
        }
    }
    const int moved = target - m_current;
    moveTo(target);
    if (moved != 0)
        DoAfterScroll();
    return moved;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    // A record number outside 1 to the row count is ignored.
    if (recNo < 1 || recNo > m_rows.size() || recNo == RecNo())
        return;
    MoveBy(recNo - RecNo());
}

int TDataSet::findRow(const QString &keyFields, const QVariantList &values, TLocateOptions options) const
{
    const QList<TField *> keys = fieldsOf(keyFields);
    // A search over the rows in order that returns the first match; fewer values than key fields
    // finds nothing.
    if (keys.isEmpty() || values.size() < keys.size())
        return -1;
    for (int r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        for (int k = 0; match && k < keys.size(); ++k)
            match = sameValue(keys[k], valueInRow(m_rows[r], keys[k]), values[k], options);
        if (match)
            return r;
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const int row = findRow(keyFields, values, options);
    if (row < 0)
        return false;
    if (row != m_current) {
        DoBeforeScroll();
        moveTo(row);
        m_bof = m_eof = false;
        DoAfterScroll();
    }
    // Found rows always clear bof and eof, even without a move.
    m_bof = m_eof = false;
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields) const
{
    CheckActive();
    // The current row does not change. Options 0 means exact, case-sensitive matching; one result
    // field gives its value, and several give a list.
    const int row = findRow(keyFields, values, 0);
    if (row < 0)
        return QVariant();
    const QList<TField *> results = fieldsOf(resultFields);
    if (results.size() == 1)
        return valueInRow(m_rows[row], results.front());
    QVariantList list;
    for (TField *f : results)
        list << valueInRow(m_rows[row], f);
    return list;
}

// ---- editing ---------------------------------------------------------------

bool TDataSet::CanModify() const
{
    return Active() && InternalCanModify();
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // Sources are told first, then a pending edit is posted when modified or cancelled when not.
    DataEvent(deCheckBrowseMode);
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deUpdateRecord);
    if (m_modified)
        Post();
    else
        Cancel();
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // Editing an empty dataset starts an insert instead.
    if (m_rows.isEmpty()) {
        Insert();
        return;
    }
    if (!CanModify())
        throw EngineError(
            QStringLiteral("%1: não é possível alterar um conjunto de dados somente de leitura").arg(describe()));
    DoBeforeEdit();
    m_edit = m_rows[m_current];
    m_modified = false;
    setState(dsEdit);
    DoAfterEdit();
}

void TDataSet::Insert()
{
    insertAt(false);
}

void TDataSet::Append()
{
    insertAt(true);
}

void TDataSet::insertAt(bool atEnd)
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        throw EngineError(
            QStringLiteral("%1: não é possível alterar um conjunto de dados somente de leitura").arg(describe()));
    DoBeforeInsert();
    // Insert puts the new row before the current one, Append after the last.
    const int position = atEnd ? int(m_rows.size()) : qMax(m_current, 0);
    m_beforeInsert = m_current;
    DataEvent(deBeginInsertRow, position);
    // The blank row joins m_rows at once, between begin and end events, and m_beforeInsert
    // remembers where to return on cancel.
    m_rows.insert(position, blankRow());
    m_current = position;
    DataEvent(deEndInsertRow, position);
    m_edit = m_rows[position];
    m_bof = m_eof = false;
    m_state = dsInsert;
    DataEvent(deUpdateState);
    try {
        DoOnNewRecord();
    } catch (...) {
        // If OnNewRecord throws, the blank row is removed again before the exception goes on.
        cancelInsert();
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so leaving with only those values cancels
    // the insert.
    m_modified = false;
    DataEvent(deDataSetScroll);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::cancelInsert()
{
    const int position = m_current;
    DataEvent(deBeginRemoveRow, position);
    m_rows.removeAt(position);
    DataEvent(deEndRemoveRow, position);
    m_edit = Row();
    m_modified = false;
    // The row that was current before the insert is back where it was.
    m_current = m_rows.isEmpty() ? -1 : qBound(0, m_beforeInsert, int(m_rows.size()) - 1);
    m_bof = m_current <= 0;
    m_eof = m_rows.isEmpty();
    m_state = dsBrowse;
    DataEvent(deUpdateState);
    DataEvent(deDataSetScroll);
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deUpdateRecord);
    DoBeforePost();
    // An insert is always written, but an edit is written only when modified. Values changed by
    // the hook, such as numbers read back, are kept. If the hook throws, the state and buffer stay
    // as they are.
    if (m_state == dsInsert) {
        QVector<QVariant> values = m_edit.data;
        InternalInsertRow(values);
        m_edit.data = values;
    } else if (m_modified) {
        QVector<QVariant> values = m_edit.data;
        InternalUpdateRow(m_rows[m_current].data, values);
        m_edit.data = values;
    }
    m_rows[m_current] = Row{m_edit.data, {}, false};
    m_edit = Row();
    m_modified = false;
    m_state = dsBrowse;
    DataEvent(deRowChanged, m_current);
    DataEvent(deUpdateState);
    DoAfterPost();
}

void TDataSet::Cancel()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DoBeforeCancel();
    if (m_state == dsInsert) {
        cancelInsert();
    } else {
        m_edit = Row();
        m_modified = false;
        m_state = dsBrowse;
        DataEvent(deRowChanged, m_current);
        DataEvent(deUpdateState);
    }
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting during an insert just cancels it, and during an edit the edit is cancelled first.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_rows.isEmpty())
        throw EngineError(QStringLiteral("%1: não há registro para excluir").arg(describe()));
    if (m_state == dsEdit)
        Cancel();
    if (!CanModify())
        throw EngineError(
            QStringLiteral("%1: não é possível alterar um conjunto de dados somente de leitura").arg(describe()));
    DoBeforeDelete();
    // The database delete runs before the row leaves memory, so a failure keeps it. The cursor
    // stays at the same index, or moves to the new last row.
    InternalDeleteRow(m_rows[m_current].data);
    const int position = m_current;
    DataEvent(deBeginRemoveRow, position);
    m_rows.removeAt(position);
    DataEvent(deEndRemoveRow, position);
    m_current = m_rows.isEmpty() ? -1 : qMin(position, int(m_rows.size()) - 1);
    m_bof = m_current <= 0;
    m_eof = m_rows.isEmpty();
    DataEvent(deDataSetScroll);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::InternalInsertRow(QVector<QVariant> &)
{
    // The base class holds no store, so its write hooks refuse; subclasses that can write replace
    // them.
    throw EngineError(
        QStringLiteral("%1: não é possível alterar um conjunto de dados somente de leitura").arg(describe()));
}

void TDataSet::InternalUpdateRow(const QVector<QVariant> &, QVector<QVariant> &)
{
    throw EngineError(
        QStringLiteral("%1: não é possível alterar um conjunto de dados somente de leitura").arg(describe()));
}

void TDataSet::InternalDeleteRow(const QVector<QVariant> &)
{
    throw EngineError(
        QStringLiteral("%1: não é possível alterar um conjunto de dados somente de leitura").arg(describe()));
}

// ---- steps ----------------------------------------------------------------

#define ORVO_STEP(step, event)                                                                                         \
    void TDataSet::step()                                                                                              \
    {                                                                                                                  \
        if (event)                                                                                                     \
            event(*this);                                                                                              \
    }

// Each Do* step calls the callback of the same event name, when one is set, with the dataset.
ORVO_STEP(DoBeforeOpen, BeforeOpen)
ORVO_STEP(DoAfterOpen, AfterOpen)
ORVO_STEP(DoBeforeClose, BeforeClose)
ORVO_STEP(DoAfterClose, AfterClose)
ORVO_STEP(DoBeforeInsert, BeforeInsert)
ORVO_STEP(DoAfterInsert, AfterInsert)
ORVO_STEP(DoOnNewRecord, OnNewRecord)
ORVO_STEP(DoBeforeEdit, BeforeEdit)
ORVO_STEP(DoAfterEdit, AfterEdit)
ORVO_STEP(DoBeforePost, BeforePost)
ORVO_STEP(DoAfterPost, AfterPost)
ORVO_STEP(DoBeforeCancel, BeforeCancel)
ORVO_STEP(DoAfterCancel, AfterCancel)
ORVO_STEP(DoBeforeDelete, BeforeDelete)
ORVO_STEP(DoAfterDelete, AfterDelete)
ORVO_STEP(DoBeforeScroll, BeforeScroll)
ORVO_STEP(DoAfterScroll, AfterScroll)
ORVO_STEP(DoBeforeRefresh, BeforeRefresh)
ORVO_STEP(DoAfterRefresh, AfterRefresh)
ORVO_STEP(DoOnCalcFields, OnCalcFields)

#undef ORVO_STEP

} // namespace orvo::db
