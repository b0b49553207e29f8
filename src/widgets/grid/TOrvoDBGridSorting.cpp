// Sorting by a click on a column title.

#include "widgets/grid/TOrvoDBGrid.h"

#include "db/Query.h"
#include "db/RecordHelpers.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"

namespace orvo {

void TOrvoDBGrid::TitleClick(int column)
{
    if (!DataSource() || !query() || !m_clickOrder)
        return;
    TColumn *c = ColumnAt(column);
    db::TField *field = c ? c->Field() : nullptr;
    if (!field)
        return;
    if (field->Calculated()) {
        ShowInfo({QStringLiteral("Não é possível order pelo campo ") + c->Title()});
        return;
    }
    // A lookup column sorts by the key fields that it looks up.
    QStringList names;
    if (field->Lookup())
        for (const QString &key : db::splitFieldNames(field->KeyFields()))
            names << key.toUpper();
    else
        names << field->FieldName().toUpper();
    m_sortFields << names;
    if (m_shiftSort) {
        m_sortColumns << column + 1;
        repaintAll();
        return;
    }
    m_sortColumns = {column + 1};
    ApplySort(m_sortFields);
}

void TOrvoDBGrid::ApplySort(const QStringList &fieldList)
{
    db::TQuery *q = query();
    if (!q || q->SQL().trimmed().isEmpty() || fieldList.isEmpty())
        return;
    QStringList fields;
    for (const QString &f : fieldList)
        fields << f.toUpper();

    // The same order asked twice in a row turns it round.
    const QString clause = QStringLiteral("Order By ") + fields.join(QLatin1Char(','));
    const QString previousClause = m_lastOrderClause;
    const int previousDirection = m_sortDirection;
    const bool descending = clause == m_lastOrderClause;
    if (!descending) {
        m_lastOrderClause = clause;
        m_sortDirection = 0;
    } else {
        m_lastOrderClause.clear();
        m_sortDirection = 1;
    }
    // The direction goes with the last field; the ones before it ascend.
    QList<db::TQuery::OrderField> order;
    for (const QString &field : fields)
        order.append({field, false});
    order.last().descending = descending;

    // The query's text and its parameters' values stay as they are.
    const QList<db::TQuery::OrderField> before = q->OrderBy();
    try {
        finishEditing();
        q->SetOrderBy(order);
        q->Open();
        m_sortFields.clear();
    } catch (const EAbort &) {
        m_sortFields.clear();
    } catch (const std::exception &) {
        ShowError({QStringLiteral("Erro executando ordenacao não é possível ordenar pelos campos "),
                   QStringLiteral("\r"), fields.join(QLatin1Char('\r'))});
        m_sortFields.clear();
        // The grid goes back to the rows it showed before the sort.
        m_lastOrderClause = previousClause;
        m_sortDirection = previousDirection;
        try {
            q->SetOrderBy(before);
            q->Open();
        } catch (const std::exception &) {
        }
    }
    repaintAll();
}

} // namespace orvo
