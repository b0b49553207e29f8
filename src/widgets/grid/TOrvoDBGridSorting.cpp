// Sorting by a click on a column title.

#include "widgets/grid/TOrvoDBGrid.h"

#include "db/Query.h"
#include "db/RecordHelpers.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"

namespace orvo {

namespace {

// The text in capitals, but for its quoted literals: on SQLite a literal
// compares with its letter case, so 'Nova' must not become 'NOVA'.
QString upperOutsideLiterals(const QString &text)
{
    QString out = text;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else {
            out[i] = c.toUpper();
        }
    }
    return out;
}

} // namespace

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
    if (!q)
        return;
    // The query's text as the framework's string list gives it: ending in a
    // line break.
    QString original = q->SQL();
    if (!original.endsWith(QLatin1Char('\n')))
        original += QLatin1Char('\n');
    const QString sql = upperOutsideLiterals(original);
    if (q->SQL().trimmed().isEmpty() || fieldList.isEmpty())
        return;
    QStringList fields;
    for (const QString &f : fieldList)
        fields << f.toUpper();

    // The select list: the fields themselves for "*FROM", else the pieces
    // between SELECT and FROM, cut at every comma.
    auto firstOf = [&](const QString &what) { return int(sql.indexOf(what)); };
    int star = -1;
    for (const char *form : {"*FROM", "* FROM"}) {
        const int at = firstOf(QString::fromLatin1(form));
        if (at >= 0 && (star < 0 || at < star))
            star = at;
    }
    const int from = firstOf(QStringLiteral("FROM"));
    QStringList pieces;
    if (star >= 0 && star < from) {
        pieces = fields;
    } else {
        QString list = from >= 0 ? sql.left(from) : QString();
        const int select = int(list.indexOf(QLatin1String("SELECT")));
        if (select >= 0)
            list.remove(select, 6);
        for (const QString &piece : list.split(QLatin1Char(',')))
            pieces << piece.trimmed();
    }

    const int order = int(sql.lastIndexOf(QLatin1String("ORDER")));
    const QString head = order >= 0 ? sql.left(order) : sql;

    QStringList expressions;
    for (const QString &field : fields) {
        QString named; // the expression before " AS " of the first piece that has one
        QString last;
        for (const QString &piece : pieces) {
            if (!piece.contains(field))
                continue;
            const int as = int(piece.indexOf(QLatin1String(" AS ")));
            if (as >= 0) {
                if (named.isNull())
                    named = piece.left(as + 1);
            } else {
                last = piece;
            }
        }
        expressions << (named.isNull() ? last : named);
    }
    const QString clause = QStringLiteral("Order By ") + expressions.join(QLatin1Char(','));

    const QString previousClause = m_lastOrderClause;
    const int previousDirection = m_sortDirection;
    QString ordered;
    if (clause != m_lastOrderClause) {
        ordered = clause + QStringLiteral(" ASC");
        m_lastOrderClause = clause;
        m_sortDirection = 0;
    } else {
        ordered = clause + QStringLiteral(" DESC ");
        m_lastOrderClause.clear();
        m_sortDirection = 1;
    }

    // The parameters keep their values by position.
    QList<std::pair<bool, QVariant>> values;
    for (int i = 0; i < q->ParamCount(); ++i)
        values.append({q->Params(i).Bound(), q->Params(i).Value()});
    auto restoreValues = [&] {
        for (int i = 0; i < q->ParamCount() && i < values.size(); ++i)
            if (values[i].first)
                q->Params(i).SetValue(values[i].second);
    };
    const QString before = q->SQL();
    try {
        finishEditing();
        q->SetSQL(head + ordered);
        restoreValues();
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
            q->SetSQL(before);
            restoreValues();
            q->Open();
        } catch (const std::exception &) {
        }
    }
    repaintAll();
}

} // namespace orvo
