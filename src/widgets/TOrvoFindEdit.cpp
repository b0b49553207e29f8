/*
 * Each change of the box's text runs a search, and leaving the box brings the text into line with
 * the dataset. Change picks its route by the dataset's type. A table is moved with LocateRecord,
 * or with FindNearest on the string index when no name matches. A query is reopened through
 * OrvoSql, with a Where built from TableName and the index names. setTextQuietly raises
 * m_settingText around its own setText, so Change does nothing for text the box writes itself.
 * Neither Change nor DoExit acts while the current row is in insert or edit.
 */
#include "widgets/TOrvoFindEdit.h"

#include "db/OrvoSql.h"
#include "db/Query.h"
#include "db/RecordHelpers.h"
#include "db/Table.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "ui/OrvoError.h"

#include <QKeyEvent>

namespace orvo {

TOrvoFindEdit::TOrvoFindEdit(QWidget *parent) : TOrvoEdit(parent)
{
    // Every text change, whether typed or written by setText, reaches Change through guarded.
    connect(this, &QLineEdit::textChanged, this, [this] { guarded([this] { Change(); }); });
}

TOrvoFindEdit::~TOrvoFindEdit() = default;

void TOrvoFindEdit::SetDataSet(db::TDataSet *dataSet)
{
    m_dataSet = dataSet;
    // Only a dataset that is not active yet is opened; a null pointer just clears the link.
    if (dataSet && !dataSet->Active())
        dataSet->Open();
}

bool TOrvoFindEdit::beginsWithDigit(const QString &text)
{
    // Only the ASCII digits count: '12abc' gives true, while 'abc' and the empty text give false.
    return !text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

QString TOrvoFindEdit::containsCondition(const QString &text)
{
    // The leading space lets the condition follow the field name directly: O'Brien gives " Like
    // '*O''Brien*'".
    return QStringLiteral(" Like '*") + QString(text).replace(QLatin1Char('\''), QLatin1String("''"))
        + QStringLiteral("*'");
}

namespace {

// A row being typed (inserted or edited) is the person's: a search would
// move away from it, and what is typed next would land on another row.
bool typingRow(const db::TDataSet &ds)
{
    return ds.State() == db::dsInsert || ds.State() == db::dsEdit;
}

} // namespace

void TOrvoFindEdit::Change()
{
    db::TDataSet *ds = m_dataSet;
    // A null dataset (the QPointer cleared) and text set by setTextQuietly both end the search
    // here.
    if (!ds || m_settingText || typingRow(*ds))
        return;
    const QString typed = text();
    const bool digits = beginsWithDigit(typed);
    // A table is searched in place; any other dataset is tried as a query, and a dataset that is
    // neither is left alone.
    if (auto *table = qobject_cast<db::TTable *>(ds)) {
        // A code is found whole; a name by its beginning, as it is typed.
        if (digits && !m_soProcurarString) {
            LocateRecord(table, m_numberIndexName, {typed});
            return;
        }
        // The string index is made current before either search below, and it is set only when it
        // differs.
        if (table->IndexFieldNames() != m_stringIndexName)
            table->SetIndexFieldNames(m_stringIndexName);
        // An empty text moves nothing; a name with no exact match falls back to the nearest row.
        if (!typed.isEmpty() && !LocateRecord(table, m_stringIndexName, {typed}))
            table->FindNearest({typed});
        return;
    }
    auto *query = qobject_cast<db::TQuery *>(ds);
    if (!query)
        return;
    // With TableName Clientes this is "Select *From Clientes Where ".
    const QString head = QStringLiteral("Select *From ") + m_tableName + QStringLiteral(" Where ");
    // A number search in a query needs a NumberIndexName; without one, a text of digits goes to
    // the string search below.
    if (!m_soProcurarString && digits && !m_numberIndexName.isEmpty()) {
        bool ok = false;
        const int number = typed.toInt(&ok);
        // '12a' begins with a digit but is no integer, and neither is a number too large for int,
        // so both throw instead of searching.
        if (!ok)
            throw Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(typed));
        OrvoSql(query, head + m_numberIndexName + QStringLiteral(" = :D1"), {number});
        return;
    }
    // The containing search puts the text into the SQL itself; the exact search binds it as
    // parameter D1.
    if (m_buscaAproximada)
        OrvoSql(query, head + m_stringIndexName + containsCondition(typed));
    else
        OrvoSql(query, head + m_stringIndexName + QStringLiteral(" = :D1"), {typed});
}

void TOrvoFindEdit::keyPressEvent(QKeyEvent *event)
{
    // The base handling runs first, so Enter with UsarEnter on has already moved the focus; Up and
    // Down then step the dataset one row.
    TOrvoEdit::keyPressEvent(event);
    db::TDataSet *ds = m_dataSet;
    if (!ds)
        return;
    if (event->key() == Qt::Key_Up)
        guarded([ds] { ds->Prior(); });
    else if (event->key() == Qt::Key_Down)
        guarded([ds] { ds->Next(); });
}

void TOrvoFindEdit::DoExit()
{
    TOrvoEdit::DoExit();
    db::TDataSet *ds = m_dataSet;
    const QString typed = text();
    if (typed.isEmpty() || !ds || !ds->Active() || typingRow(*ds))
        return;
    // The field is chosen as the search chose it: the number index only for a text of digits, when
    // one is named and SoProcurarString is off.
    const QString name = m_soProcurarString                        ? m_stringIndexName
        : (beginsWithDigit(typed) && !m_numberIndexName.isEmpty()) ? m_numberIndexName
                                                                   : m_stringIndexName;
    db::TField *field = ds->FieldByName(name);
    if (m_insert) {
        // A text that differs from the found row's value asks the person; a yes inserts a row with
        // the text in the field and keeps the box's text.
        if (typed != field->AsString() && AskConfirm({QStringLiteral("Deseja inserir um novo registro")})) {
            ds->Insert();
            field->SetAsString(typed);
            return;
        }
        // After a refusal, or when the texts are equal, the box shows the row's value.
        setTextQuietly(field->AsString());
    } else if (m_equalTextToDataSet) {
        setTextQuietly(field->AsString());
    }
}

void TOrvoFindEdit::setTextQuietly(const QString &value)
{
    // The text follows the row found: no new search from it.
    m_settingText = true;
    setText(value);
    m_settingText = false;
}

} // namespace orvo
