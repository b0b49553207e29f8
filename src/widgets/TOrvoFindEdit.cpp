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
    connect(this, &QLineEdit::textChanged, this, [this] { guarded([this] { Change(); }); });
}

TOrvoFindEdit::~TOrvoFindEdit() = default;

void TOrvoFindEdit::SetDataSet(db::TDataSet *dataSet)
{
    m_dataSet = dataSet;
    if (dataSet && !dataSet->Active())
        dataSet->Open();
}

bool TOrvoFindEdit::beginsWithDigit(const QString &text)
{
    return !text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

QString TOrvoFindEdit::containsCondition(const QString &text)
{
    return QStringLiteral(" Like '*") + QString(text).replace(QLatin1Char('\''), QLatin1String("''"))
        + QStringLiteral("*'");
}

void TOrvoFindEdit::Change()
{
    db::TDataSet *ds = m_dataSet;
    if (!ds)
        return;
    const QString typed = text();
    const bool digits = beginsWithDigit(typed);
    if (auto *table = qobject_cast<db::TTable *>(ds)) {
        LocateRecord(table, digits ? m_numberIndexName : m_stringIndexName, {typed});
        return;
    }
    auto *query = qobject_cast<db::TQuery *>(ds);
    if (!query)
        return;
    const QString head = QStringLiteral("Select *From ") + m_tableName + QStringLiteral(" Where ");
    if (!m_soProcurarString && digits && !m_numberIndexName.isEmpty()) {
        bool ok = false;
        const int number = typed.toInt(&ok);
        if (!ok)
            throw Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(typed));
        OrvoSql(query, head + m_numberIndexName + QStringLiteral(" = :D1"), {number});
        return;
    }
    if (m_buscaAproximada)
        OrvoSql(query, head + m_stringIndexName + containsCondition(typed));
    else
        OrvoSql(query, head + m_stringIndexName + QStringLiteral(" = :D1"), {typed});
}

void TOrvoFindEdit::keyPressEvent(QKeyEvent *event)
{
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
    if (typed.isEmpty() || !ds || !ds->Active())
        return;
    const QString name = m_soProcurarString                        ? m_stringIndexName
        : (beginsWithDigit(typed) && !m_numberIndexName.isEmpty()) ? m_numberIndexName
                                                                   : m_stringIndexName;
    db::TField *field = ds->FieldByName(name);
    if (m_insert) {
        if (typed != field->AsString() && AskConfirm({QStringLiteral("Deseja inserir um novo registro")})) {
            ds->Insert();
            field->SetAsString(typed);
            return;
        }
        setText(field->AsString());
    } else if (m_equalTextToDataSet) {
        setText(field->AsString());
    }
}

} // namespace orvo
