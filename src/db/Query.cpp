/*
 * Runs the query's Access-dialect SQL text against the attached database. SetSQL parses the text's
 * ":name" mentions into one TParam per distinct name, and SetOrderBy replaces the text's own
 * ordering. Open reaches InternalFetch, which copies the master's values into the parameters,
 * builds the ordered text, binds one value per mention and runs it through the dialect
 * translation. ExecSQL follows the same path but inlines the values as literals. MasterLink passes
 * the master's data events to masterChanged, which reopens the query only when the parameter
 * values taken from the master have changed.
 */
#include "db/Query.h"

#include "db/Database.h"
#include "db/SqlEngine.h"
#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"
#include "dialect/SqlTokens.h"

namespace orvo::db {

TQuery::TQuery(QObject *parent) : TDBDataSet(parent)
{
}

TQuery::~TQuery()
{
    // Detaches the link from the master first, so the master stops sending events to a query that
    // is being destroyed.
    m_master.SetDataSource(nullptr);
}

void TQuery::SetSQL(const QString &sql)
{
    Close();
    m_sql = sql;
    m_orderBy.clear();
    // Parameters are kept once per name, ignoring letter case. For example, ":a … :A … :b" gives
    // two parameters, a and b, in order of first mention.
    m_refs = findParameters(sql);
    m_params.clear();
    for (const SqlParameterRef &ref : m_refs)
        if (!FindParam(ref.name))
            m_params.append(TParam(ref.name));
}

void TQuery::SetOrderBy(const QList<OrderField> &fields)
{
    Close();
    m_orderBy = fields;
}

namespace {

// A name as an identifier of the statement: in brackets, which SQLite reads
// as a name only (a double-quoted name that matches no column would be
// taken for a text and order nothing).
QString orderName(const QString &name)
{
    // A name that contains "]" cannot sit inside brackets, so it is quoted by quoteName instead.
    return name.contains(QLatin1Char(']')) ? quoteName(name) : QLatin1Char('[') + name + QLatin1Char(']');
}

} // namespace

QString TQuery::OrderedSQL() const
{
    if (m_orderBy.isEmpty())
        return m_sql;
    // The text's own ORDER BY: the last one outside parentheses; a closing
    // semicolon goes too.
    const SqlTokens tokens = tokenizeSql(m_sql);
    // If the text has no ORDER BY, the cut stays at the end and the new order is simply appended.
    qsizetype cut = m_sql.size();
    int depth = 0;
    for (qsizetype i = 0; i < tokens.tokens.size(); ++i) {
        const SqlToken &t = tokens.tokens[i];
        // Depth counts parentheses so that an ORDER BY inside a subquery is left alone; only the
        // last top-level one is cut.
        if (t.isSymbol('('))
            ++depth;
        else if (t.isSymbol(')'))
            --depth;
        else if (depth == 0 && t.isWord(QLatin1StringView("ORDER")) && i + 1 < tokens.tokens.size()
                 && tokens.tokens[i + 1].isWord(QLatin1StringView("BY")))
            cut = t.start;
    }
    // A closing semicolon is cut as well, because the new ORDER BY must come before it. For
    // example, "Select * From T Order By X;" with OrderBy {Y, descending} becomes "Select * From
    // T\nOrder By [Y] DESC".
    if (!tokens.tokens.isEmpty() && tokens.tokens.back().isSymbol(';'))
        cut = qMin(cut, tokens.tokens.back().start);
    QStringList terms;
    for (const OrderField &field : m_orderBy)
        terms << orderName(field.name) + (field.descending ? QStringLiteral(" DESC") : QString());
    QString head = m_sql.left(cut);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    return head + QStringLiteral("\nOrder By ") + terms.join(QStringLiteral(", "));
}

TParam &TQuery::Params(int index)
{
    if (index < 0 || index >= m_params.size())
        throw EngineError(QStringLiteral("%1: não há o parâmetro %2").arg(describe()).arg(index));
    return m_params[index];
}

TParam *TQuery::FindParam(const QString &name)
{
    for (TParam &p : m_params)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TParam &TQuery::ParamByName(const QString &name)
{
    if (TParam *p = FindParam(name))
        return *p;
    throw EngineError(QStringLiteral("%1: parâmetro \"%2\" não encontrado").arg(describe(), name));
}

void TQuery::SetDataSource(TDataSource *source)
{
    m_master.SetDataSource(source);
}

QVariantList TQuery::masterValues() const
{
    // The values of the parameters named like a field of the master, in
    // parameter order; the others play no part.
    QVariantList values;
    TDataSet *master = m_master.DataSet();
    if (!master || !master->Active())
        return values;
    for (const TParam &p : m_params)
        if (TField *f = master->FindField(p.Name()))
            values << f->Value();
    return values;
}

void TQuery::takeMasterValues()
{
    // The values used are saved so that masterChanged can tell a real change apart from a move
    // that leaves them the same.
    m_usedMasterValues = masterValues();
    TDataSet *master = m_master.DataSet();
    if (!master || !master->Active())
        return;
    for (TParam &p : m_params)
        if (TField *f = master->FindField(p.Name()))
            p.SetValue(f->Value());
}

void TQuery::masterChanged()
{
    // m_following keeps the reopen below from being re-entered by events it causes itself.
    if (m_following || !Active())
        return;
    TDataSet *master = m_master.DataSet();
    if (!master || !master->Active())
        return;
    const QVariantList values = masterValues();
    // A scroll to a row with the same linked values does not reopen the query.
    if (values == m_usedMasterValues)
        return;
    m_following = true;
    try {
        CheckBrowseMode();
        Close();
        Open();
    } catch (...) {
        // The flag is cleared on failure too, so later master changes are still followed.
        m_following = false;
        throw;
    }
    m_following = false;
}

void TQuery::MasterLink::DataEvent(TDataEvent event, qint64)
{
    switch (event) {
    case deCheckBrowseMode:
        // The master is about to leave its row: the detail's pending row
        // belongs to that row, so it is posted now; when its post is
        // refused the master stays.
        if (m_query.Active())
            m_query.CheckBrowseMode();
        break;
    case deDataSetScroll:
    case deDataSetChange:
    case deLayoutChange:
    case deRowChanged:
    case deUpdateState:
    case deFieldChange:
    case deEndRemoveRow:
        m_query.masterChanged();
        break;
    default:
        break;
    }
}

QVariantList TQuery::valuesPerMention(const QList<SqlParameterRef> &refs) const
{
    QVariantList values;
    // Yields one value per mention, not per parameter: a name mentioned twice appears twice. A
    // mention with no matching parameter gets a null value.
    for (const SqlParameterRef &ref : refs) {
        QVariant v;
        for (const TParam &p : m_params)
            if (p.Name().compare(ref.name, Qt::CaseInsensitive) == 0)
                v = p.Value();
        values << v;
    }
    return values;
}

TDataSet::Fetched TQuery::InternalFetch()
{
    if (m_sql.trimmed().isEmpty())
        throw EngineError(QStringLiteral("%1: a consulta não tem texto (SQL)").arg(describe()));
    takeMasterValues();
    const QString ordered = OrderedSQL();
    // Mention positions in m_refs belong to m_sql, so once OrderBy has rewritten the text they
    // must be found again in the ordered text.
    const QList<SqlParameterRef> refs = m_orderBy.isEmpty() ? m_refs : findParameters(ordered);
    QVariantList bound;
    QSqlDatabase db = attachDatabase().connection();
    const QString text =
        translateAccessQuery(db, withPlaceholdersAndDates(ordered, refs, valuesPerMention(refs), &bound));
    return runSelect(text, bound, ordered, m_requestLive);
}

void TQuery::ExecSQL()
{
    if (m_sql.trimmed().isEmpty())
        throw EngineError(QStringLiteral("%1: a consulta não tem texto (SQL)").arg(describe()));
    Close();
    takeMasterValues();
    TDatabase &database = attachDatabase();
    try {
        QSqlDatabase db = database.connection();
        // Unlike a fetch, values are written into the text as literals here, and no ordering is
        // applied.
        executeAccessStatement(db, withLiterals(m_sql, m_refs, valuesPerMention(m_refs)));
        m_rowsAffected = changesOf(db);
    } catch (...) {
        // InternalClosed runs on both the failure path and the success path, so the query ends up
        // closed either way.
        InternalClosed();
        throw;
    }
    InternalClosed();
}

} // namespace orvo::db
