#include "db/OrvoSql.h"

#include "db/Query.h"
#include "db/SqlText.h"
#include "dialect/EngineError.h"
#include "ui/CommonDialogs.h"

namespace orvo {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The position in the text of the colon that starts the query's parameter
// number k (the first mention of its name); -1 when there is none.
qsizetype positionOfParameter(const QString &sqlText, int k)
{
    const QList<db::SqlParameterRef> refs = db::findParameters(sqlText);
    QStringList names;
    for (const db::SqlParameterRef &ref : refs) {
        bool seen = false;
        for (const QString &n : names)
            seen = seen || n.compare(ref.name, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        if (names.size() == k)
            return ref.position;
        names << ref.name;
    }
    return -1;
}

// That colon counted over the whole text. Colons inside quoted texts are
// counted too, so that OperatorBeforeParam looks before the right one.
int colonOfParameter(const QString &sqlText, qsizetype position)
{
    return position < 0 ? -1 : int(sqlText.left(position).count(QLatin1Char(':')));
}

// Whether the parameter at that position is compared with ">=" or "<"
// written right before it (blanks aside).
bool comparedFromDayStart(const QString &sqlText, qsizetype position)
{
    if (position < 0)
        return false;
    const QString before = sqlText.left(position).trimmed();
    return before.endsWith(QLatin1String(">=")) || before.endsWith(QLatin1Char('<'));
}

} // namespace

bool isSelectText(const QString &sqlText)
{
    qsizetype i = 0;
    while (i < sqlText.size() && !isAsciiLetter(sqlText[i]))
        ++i;
    return sqlText.mid(i, 6).toLower() == QLatin1String("select");
}

void OrvoSql(QObject *query, const QString &sqlText, const TVarParams &values)
{
    if (!query)
        FailWith({QStringLiteral("O parametro Query Em OrvoSql esta Nulo ou NIL")});
    auto *q = qobject_cast<db::TQuery *>(query);
    if (!q)
        FailWith({QStringLiteral("Classe não permitida pelo procedimento em OrvoSql "),
                  QString::fromLatin1(query->metaObject()->className()).section(QLatin1String("::"), -1)});
    const bool select = isSelectText(sqlText);
    q->Close();
    q->SetSQL(sqlText);
    QString op;
    for (int k = 0; k < values.size(); ++k) {
        QVariant value = values[k];
        const int type = value.metaType().id();
        if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
            const qsizetype position = positionOfParameter(sqlText, k);
            OperatorBeforeParam(sqlText, colonOfParameter(sqlText, position), op);
            const QDateTime bound = DateBound(op, db::dateTimeOfStored(value), true);
            // A day's start compared with ">=" or "<" is bound as the day
            // alone: dates are compared as text, and a day stored without
            // its time, or with a blank before the time, sorts before
            // "yyyy-MM-ddT00:00:00" but not before "yyyy-MM-dd". For the
            // stored form both bounds are the same; an end of day (23:59:59
            // after "T") already lies after every form of its day.
            if ((op == QLatin1String(">=") || op == QLatin1String("< ")) && comparedFromDayStart(sqlText, position))
                value = bound.date().toString(QStringLiteral("yyyy-MM-dd"));
            else
                value = bound;
        } else if (value.isNull() || !value.isValid()) {
            value = 0;
        }
        if (k >= q->ParamCount())
            throw db::EngineError(QStringLiteral("O texto tem %1 parâmetro(s) e foram dados %2 valores: %3")
                                      .arg(q->ParamCount())
                                      .arg(values.size())
                                      .arg(sqlText));
        q->Params(k).SetValue(value);
    }
    if (select)
        q->Open();
    else
        q->ExecSQL();
}

} // namespace orvo
