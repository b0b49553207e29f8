/*
 * Runs Access-dialect SQL on a PostgreSQL server and reads the server's catalog back in Access
 * terms. executeOnPostgres parses the text with parseAccessStatement and wraps the work in
 * BEGIN/COMMIT, or in a savepoint when a change is already open, so a statement that takes several
 * steps still succeeds or fails as a whole. runStatement either rewrites pass-through SQL (date
 * literals, names, LIKE, True/False, casts) or carries out a schema change step by step against
 * pg_catalog. Names are matched case-insensitively in the current schema and re-quoted as the
 * server spells them, and index and key names are stored as "table.name". Each created column
 * keeps its Access type word as its column comment, which postgresColumns and
 * describeResultSources read back before falling back to accessTypeOfPostgres.
 */
#include "dialect/PostgresDialect.h"

#include "dialect/AccessCounters.h"
#include "dialect/AccessLiterals.h"
#include "dialect/AccessStatement.h"
#include "dialect/ChangeTransaction.h"
#include "dialect/EngineError.h"
#include "dialect/SqlTokens.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QSqlResult>

#include <libpq-fe.h>

#include <algorithm>

namespace orvo::db {

namespace {

// Prefers the server's own text to Qt's composed message, falling back to it when the server gave
// none, then strips a leading severity. Example: "ERROR:  relation "x" does not exist" becomes
// "relation "x" does not exist".
QString serverMessage(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    // libpq prefixes its messages with the severity.
    for (const char *prefix : {"ERROR:", "FATAL:"})
        if (text.startsWith(QLatin1String(prefix)))
            text = text.mid(int(qstrlen(prefix))).trimmed();
    return text;
}

// For statements whose rows are not wanted. Any failure becomes an EngineError with the cleaned
// server message, so a multi-step change stops at its first failing step and executeOnPostgres
// rolls back the steps already done.
void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw EngineError(serverMessage(q.lastError()));
}

// ---- names ------------------------------------------------------------------------

const QString kTablesOfSchema = QStringLiteral(
    "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND n.nspname = current_schema()");

// Every table and column name of the database, by its lower-case form.
QHash<QString, QString> namesOf(QSqlDatabase &db)
{
    QHash<QString, QString> names;
    // Example: with both "Orders" and "orders" present, key "orders" maps to "orders" in either
    // order of arrival; with only "Orders" it maps to "Orders".
    const auto add = [&](const QString &name) {
        const QString key = name.toLower();
        // Of two names that differ in capitals only, the lower-case one is
        // what an unquoted name meant to the server anyway.
        if (!names.contains(key) || name == key)
            names.insert(key, name);
    };
    // Tables, partitioned tables, views, materialized views and foreign tables of the current
    // schema. The LEFT JOIN yields one row per column, and a single row with a null column for a
    // relation with no columns, so its name is still added. Tables and columns share one map.
    for (const QVariantList &row :
         postgresRows(db, QStringLiteral("SELECT c.relname, a.attname FROM pg_catalog.pg_class c "
                                         "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                         "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 "
                                         "AND NOT a.attisdropped WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                                         "AND n.nspname = current_schema()"))) {
        add(row.value(0).toString());
        if (!row.value(1).isNull())
            add(row.value(1).toString());
    }
    return names;
}

// The table as the server spells it, plus its oid, the key every later catalog query (attrelid,
// conrelid, indrelid) uses.
struct ServerTable {
    QString name;
    qint64 oid = 0;
};

// Matches the name case-insensitively among ordinary and partitioned tables only, so views are not
// found. If several tables differ only in capitals, an exact spelling wins; otherwise the first
// row the server returns is kept. Returns nothing when no table matches.
std::optional<ServerTable> findServerTable(QSqlDatabase &db, const QString &name)
{
    std::optional<ServerTable> found;
    for (const QVariantList &row :
         postgresRows(db,
                      QStringLiteral("SELECT c.relname, c.oid::bigint ") + kTablesOfSchema
                          + QStringLiteral(" AND c.relkind IN ('r', 'p') AND lower(c.relname) = lower(?)"),
                      {name})) {
        ServerTable t{row.value(0).toString(), row.value(1).toLongLong()};
        if (!found || t.name == name)
            found = t;
    }
    return found;
}

// Like findServerTable, but a missing table becomes an EngineError, which stops the statement
// before it changes anything.
ServerTable requireServerTable(QSqlDatabase &db, const QString &name)
{
    if (std::optional<ServerTable> t = findServerTable(db, name))
        return *t;
    throw EngineError(QStringLiteral("A tabela %1 não existe.").arg(name));
}

// The columns of a table as the server spells them, in their order.
QStringList columnNamesOf(QSqlDatabase &db, qint64 oid)
{
    // attnum > 0 leaves out system columns and the check on attisdropped leaves out dropped ones;
    // attnum order is the table's column order.
    QStringList names;
    for (const QVariantList &row :
         postgresRows(db,
                      QStringLiteral("SELECT attname FROM pg_catalog.pg_attribute WHERE attrelid = ? AND attnum > 0 "
                                     "AND NOT attisdropped ORDER BY attnum"),
                      {oid}))
        names << row.value(0).toString();
    return names;
}

// An exact match comes first, then the first case-insensitive one in list order, and otherwise the
// name as given, so the server reports an unknown column itself. Example: existing {"Nome",
// "nome"} and "NOME" gives "Nome"; "nome" gives "nome".
QString spelled(const QStringList &existing, const QString &name)
{
    for (const QString &e : existing)
        if (e == name)
            return e;
    for (const QString &e : existing)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return name;
}

// orders runs parallel to names; value(i) is empty past its end, so a shorter or absent list adds
// no ASC or DESC. Example: names {a, b} with orders {"DESC", ""} gives a DESC, b, each name passed
// through quoteName.
QString quotedColumns(const QStringList &existing, const QStringList &names, const QStringList &orders = {})
{
    QStringList parts;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString part = quoteName(spelled(existing, names[i]));
        if (!orders.value(i).isEmpty())
            part += QLatin1Char(' ') + orders[i];
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// Index and key names belong to their table.
QString keptName(const QString &table, const QString &name)
{
    // Example: table "Clientes" and index "PK" give "Clientes.PK", which quoteName turns into a
    // single identifier. PostgreSQL keeps index names in one namespace per schema, so the prefix
    // lets two tables each have an index with the same Access name.
    return table + QLatin1Char('.') + name;
}

// Strips the table prefix, ignoring case. A name without the prefix, such as one the server chose
// itself, is returned whole.
QString listedName(const QString &table, const QString &kept)
{
    const QString prefix = table + QLatin1Char('.');
    return kept.startsWith(prefix, Qt::CaseInsensitive) ? kept.mid(prefix.size()) : kept;
}

// ---- types --------------------------------------------------------------------------

struct ServerType {
    // The type PostgreSQL receives in CREATE TABLE or ADD COLUMN.
    QString server; // what PostgreSQL is given
    // Kept as the column's comment, so the lists show the Access word and not the server type.
    QString listed; // the Access word the lists show
    // Stored as smallint; the creating code adds DEFAULT 0 and NOT NULL.
    bool yesNo = false;
    // Stored as integer and filled by the trigger that createCounter installs.
    bool counter = false;
    // addColumn uses it as a temporary default, so existing rows satisfy a new NOT NULL column.
    QString empty; // the value of a row that was given none, as SQL
};

// Splits the written type into a word, which may contain inner blanks (trailing blanks fall out
// through the lazy match), and an optional (size) or (size, scale). Example: "Text (50)" gives
// word "text" and size "50", so varchar(50) with empty value ''. "Decimal(10,2)" gives
// numeric(10,2) and "Decimal(10)" gives numeric(10,0). When the pattern does not match, the whole
// trimmed lower-case text is taken as the word.
ServerType serverType(const QString &written)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z_0-9 ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"));
    const QRegularExpressionMatch m = form.match(written);
    const QString word = m.hasMatch() ? m.captured(1).toLower() : written.trimmed().toLower();
    const QString size = m.captured(2), scale = m.captured(3);
    const auto is = [&](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(), [&](const char *w) { return word == QLatin1String(w); });
    };
    ServerType t;
    // Memo becomes LongText and AutoIncrement becomes Counter; every other word is listed as
    // written, size included.
    t.listed = sqliteDeclaredType(written.trimmed());
    // Zero is the empty value of every numeric, Yes/No and counter branch; the text-like branches
    // below replace it.
    t.empty = QStringLiteral("0");
    if (is({"text", "char", "varchar", "nvarchar", "nchar", "character", "string", "alphanumeric"})) {
        // A Text column with no size gets 255 characters.
        t.server = QStringLiteral("varchar(%1)").arg(size.isEmpty() ? QStringLiteral("255") : size);
        t.empty = QStringLiteral("''");
    } else if (is({"memo", "longtext", "longchar", "note", "ntext", "clob"})) {
        t.server = QStringLiteral("text");
        t.empty = QStringLiteral("''");
    } else if (is({"long", "int", "integer4", "int4", "mediumint"})) {
        t.server = QStringLiteral("integer");
    } else if (is({"integer", "short", "smallint", "integer2", "int2", "byte", "tinyint", "integer1"})) {
        t.server = QStringLiteral("smallint");
    } else if (is({"bigint", "int8"})) {
        t.server = QStringLiteral("bigint");
    } else if (is({"double", "float", "float8", "ieeedouble", "number"})) {
        t.server = QStringLiteral("double precision");
    } else if (is({"single", "real", "float4", "ieeesingle"})) {
        t.server = QStringLiteral("real");
    } else if (is({"currency", "money"})) {
        t.server = QStringLiteral("numeric(19,4)");
    } else if (is({"numeric", "decimal"})) {
        t.server = size.isEmpty() ? QStringLiteral("numeric")
                                  : QStringLiteral("numeric(%1,%2)").arg(size, scale.isEmpty() ? "0" : scale);
    } else if (is({"datetime", "date", "time", "timestamp"})) {
        // timestamp(0) keeps whole seconds only; the empty value is Access's zero date.
        t.server = QStringLiteral("timestamp(0)");
        t.empty = QStringLiteral("'1899-12-30 00:00:00'");
    } else if (isYesNoType(written)) {
        t.server = QStringLiteral("smallint");
        t.yesNo = true;
    } else if (isCounterType(written)) {
        t.server = QStringLiteral("integer");
        t.counter = true;
    } else if (is({"longbinary", "binary", "varbinary", "blob", "image", "oleobject", "general"})) {
        t.server = QStringLiteral("bytea");
        // In SQL this is '\x'::bytea, the hex form of an empty byte string.
        t.empty = QStringLiteral("'\\x'::bytea");
    } else {
        // Any other word goes to the server as written and is rejected there if it names no type.
        t.server = written.trimmed();
        t.empty = QStringLiteral("''");
    }
    return t;
}

// Doubles each single quote and wraps the text. Example: O'Neil becomes 'O''Neil'.
QString stringLiteral(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

void keepAccessType(QSqlDatabase &db, const QString &table, const QString &column, const QString &listed)
{
    // COMMENT ON replaces any earlier comment on the column, so the last Access type written is
    // the one listed.
    run(db, QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3").arg(quoteName(table), quoteName(column),
                                                                 stringLiteral(listed)));
}

// Counters are numbered as Access numbers them: highest plus one when the
// row gives none.
void createCounter(QSqlDatabase &db, const QString &table, const QString &column)
{
    // CREATE OR REPLACE, because each counter column re-creates the same shared function. The
    // trigger passes the column name in TG_ARGV[0]. The function reads NEW through to_jsonb so
    // that the column can be chosen at run time. Only when the column is null does it compute max
    // + 1 (1 on an empty table) and write it back through jsonb_populate_record. A value given by
    // the row is kept.
    run(db, QStringLiteral(
                "CREATE OR REPLACE FUNCTION orvo_counter() RETURNS trigger LANGUAGE plpgsql AS $f$ "
                "DECLARE n bigint; BEGIN "
                "IF (to_jsonb(NEW) ->> TG_ARGV[0]) IS NULL THEN "
                "EXECUTE format('SELECT coalesce(max(%I), 0) + 1 FROM %I.%I', TG_ARGV[0], TG_TABLE_SCHEMA, "
                "TG_TABLE_NAME) INTO n; "
                "NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], n)); "
                "END IF; RETURN NEW; END $f$"));
    // The trigger is named "Contador." followed by keptName(table, column); dropColumn builds the
    // same name to drop it, so the two must stay identical.
    run(db, QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION orvo_counter(%3)")
                .arg(quoteName(QStringLiteral("Contador.") + keptName(table, column)), quoteName(table),
                     stringLiteral(column)));
}

// ---- statements -------------------------------------------------------------------

bool isConstraintWord(const SqlToken &t)
{
    // Words that open a table-constraint item rather than a column definition.
    for (const char *w : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (t.isWord(QLatin1StringView(w)))
            return true;
    return false;
}

// Create Table T (c1  type, ..., CONSTRAINT n PRIMARY KEY (c)).
void createTable(QSqlDatabase &db, const QString &text, const AccessStatement &st)
{
    // Rebuilds the column list from the tokens of the statement as written, starting after its
    // first "(", instead of sending the text to the server. Each top-level item is collected into
    // current and joined into items.
    const QList<SqlToken> tokens = tokenizeSql(text).tokens;
    qsizetype i = 0;
    while (i < tokens.size() && !tokens[i].isSymbol('('))
        ++i;
    struct NewColumn {
        QString name;
        ServerType type;
        bool defaultGiven = false;
    };
    QList<NewColumn> columns;
    QStringList items;
    QStringList names;
    int depth = 0;
    QStringList current;
    bool itemStart = true;
    bool constraintItem = false;
    // Closes a top-level item. A Yes/No column gets DEFAULT 0 unless one was written, and NOT NULL
    // unless its text already holds it; constraint items are left alone. Example: "Ativo YesNo"
    // becomes the quoted Ativo followed by "smallint DEFAULT 0 NOT NULL".
    const auto endItem = [&] {
        if (!columns.isEmpty() && !constraintItem && columns.last().type.yesNo) {
            if (!columns.last().defaultGiven)
                current << QStringLiteral("DEFAULT 0");
            if (!current.join(QLatin1Char(' ')).contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive))
                current << QStringLiteral("NOT NULL");
        }
        items << current.join(QLatin1Char(' '));
        current.clear();
        itemStart = true;
        constraintItem = false;
    };
    // Starts inside the list at depth 1 and stops at the matching ")", so any text after the
    // column list is not carried over.
    for (++i, depth = 1; i < tokens.size() && depth > 0; ++i) {
        const SqlToken &t = tokens[i];
        // Nested parentheses (a key's column list, a CHECK expression) stay inside the current
        // item.
        if (t.isSymbol('(')) {
            ++depth;
            current << t.text;
            continue;
        }
        if (t.isSymbol(')')) {
            if (--depth == 0) {
                endItem();
                break;
            }
            current << t.text;
            continue;
        }
        if (depth == 1 && t.isSymbol(',')) {
            endItem();
            continue;
        }
        // Only the first token of a top-level item decides whether the item is a constraint or a
        // column.
        if (itemStart && depth == 1) {
            itemStart = false;
            if (isConstraintWord(t)) {
                constraintItem = true;
            } else if (t.isName()) {
                // The column's name, then its type with its size.
                NewColumn c{t.name(), {}, false};
                QString written;
                // The type word, then an optional parenthesised size copied as written up to the
                // first ")". Example: "Nome Text(50) Not Null" gives written "Text(50)", server
                // type varchar(50), and "Not Null" is copied by the later steps.
                if (i + 1 < tokens.size() && tokens[i + 1].kind == SqlToken::Word) {
                    written = tokens[++i].text;
                    if (i + 1 < tokens.size() && tokens[i + 1].isSymbol('(')) {
                        qsizetype j = i + 1;
                        while (j < tokens.size() && !tokens[j].isSymbol(')'))
                            ++j;
                        if (j < tokens.size()) {
                            written += text.mid(tokens[i + 1].start, tokens[j].end - tokens[i + 1].start);
                            i = j;
                        }
                    }
                }
                c.type = serverType(written);
                columns << c;
                names << c.name;
                // continue, so the type tokens already consumed are not copied a second time.
                current << quoteName(c.name) << c.type.server;
                continue;
            }
        }
        // A written DEFAULT keeps endItem from adding DEFAULT 0 to a Yes/No column.
        if (!constraintItem && !columns.isEmpty() && t.isWord(QLatin1StringView("DEFAULT")))
            columns.last().defaultGiven = true;
        // A constraint name just before PRIMARY or UNIQUE is stored as "table.name", the form
        // addKey uses, so findIndex and dropConstraint find it later; other constraint names stay
        // as written.
        if (constraintItem && depth == 1 && t.isName() && i > 0 && tokens[i - 1].isWord(QLatin1StringView("CONSTRAINT"))
            && i + 1 < tokens.size()
            && (tokens[i + 1].isWord(QLatin1StringView("PRIMARY")) || tokens[i + 1].isWord(QLatin1StringView("UNIQUE")))) {
            current << quoteName(keptName(st.table, t.name()));
            continue;
        }
        // Quoted names, every word inside nested parentheses, and words equal to an earlier column
        // name are re-quoted in that column's spelling.
        if (t.kind == SqlToken::QuotedName || (t.kind == SqlToken::Word && depth > 1)
            || (t.kind == SqlToken::Word && names.contains(t.text, Qt::CaseInsensitive))) {
            current << quoteName(spelled(names, t.name()));
            continue;
        }
        // Yes/No columns are smallint here, so the literals become 1 and 0.
        if (t.isWord(QLatin1StringView("True")) || t.isWord(QLatin1StringView("False"))) {
            current << (t.isWord(QLatin1StringView("True")) ? QStringLiteral("1") : QStringLiteral("0"));
            continue;
        }
        current << t.text;
    }
    // Checked only once the text is rebuilt. The match ignores capitals, so "T" is refused when
    // "t" exists, although quoted names would let the server keep both.
    if (findServerTable(db, st.table))
        throw EngineError(QStringLiteral("A tabela %1 já existe.").arg(st.table));
    // The comments and counter triggers follow the table; all of these run inside
    // executeOnPostgres's transaction, so a failing step removes the table as well.
    run(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(st.table), items.join(QStringLiteral(", "))));
    for (const NewColumn &c : columns) {
        keepAccessType(db, st.table, c.name, c.type.listed);
        if (c.type.counter)
            createCounter(db, st.table, c.name);
    }
}

void addColumn(QSqlDatabase &db, const AccessStatement &st)
{
    // The table must exist and the new column must not match an existing one, ignoring capitals.
    const ServerTable t = requireServerTable(db, st.table);
    const QStringList existing = columnNamesOf(db, t.oid);
    if (existing.contains(st.name, Qt::CaseInsensitive))
        throw EngineError(QStringLiteral("O campo %1 já existe na tabela %2.").arg(st.name, t.name));
    const ServerType type = serverType(st.columnType);
    const QString table = quoteName(t.name), column = quoteName(st.name);
    if (type.yesNo) {
        // A Yes/No column is always NOT NULL DEFAULT 0, whatever was written: existing rows read
        // No.
        run(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 smallint NOT NULL DEFAULT 0").arg(table, column));
    } else if (st.notNull && !type.counter) {
        // Rows already there get the empty value; rows to come must give one.
        run(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 NOT NULL DEFAULT %4")
                    .arg(table, column, type.server, type.empty));
        run(db, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP DEFAULT").arg(table, column));
    } else {
        // Nullable columns, and counters even when Not Null was written: the trigger fills a
        // counter only on insert.
        run(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type.server));
    }
    if (type.counter) {
        // Numbers the existing rows 1 to n in the server's scan order, since row_number has no
        // ORDER BY. The trigger then continues from the highest value plus one.
        run(db, QStringLiteral("UPDATE %1 SET %2 = n.n FROM (SELECT ctid AS r, row_number() OVER () AS n FROM %1) n "
                               "WHERE %1.ctid = n.r")
                    .arg(table, column));
        createCounter(db, t.name, st.name);
    }
    keepAccessType(db, t.name, st.name, type.listed);
}

// Refuses to drop a column used by any index or primary key, by one of this table's foreign keys,
// or referenced by a foreign key of any table, and refuses to drop the table's only column. The
// checks use the server's spelling of the column.
void dropColumn(QSqlDatabase &db, const AccessStatement &st)
{
    const ServerTable t = requireServerTable(db, st.table);
    const QStringList existing = columnNamesOf(db, t.oid);
    if (!existing.contains(st.name, Qt::CaseInsensitive))
        throw EngineError(QStringLiteral("O campo %1 não existe na tabela %2.").arg(st.name, t.name));
    const QString column = spelled(existing, st.name);
    // As on Access, a column that an index or a key uses stays.
    const auto refuse = [&](const QString &why) {
        throw EngineError(QStringLiteral("O campo %1 %2 e não pode ser excluído.").arg(column, why));
    };
    for (const IndexInfo &ix : postgresIndexes(db, t.name))
        if (ix.columns.contains(column))
            refuse(ix.primary ? QStringLiteral("faz parte da chave primária %1 da tabela %2").arg(ix.name, t.name)
                              : QStringLiteral("faz parte do índice %1 da tabela %2").arg(ix.name, t.name));
    for (const ForeignKeyInfo &fk : postgresForeignKeys(db, t.name))
        if (fk.columns.contains(column))
            refuse(QStringLiteral("faz parte da chave estrangeira %1 da tabela %2").arg(fk.name, t.name));
    // Foreign keys of any table whose referenced columns include this column.
    for (const QVariantList &row : postgresRows(
             db,
             QStringLiteral("SELECT f.conname, c.relname FROM pg_catalog.pg_constraint f JOIN pg_catalog.pg_class c ON "
                            "c.oid = f.conrelid JOIN pg_catalog.pg_attribute a ON a.attrelid = f.confrelid AND "
                            "a.attnum = ANY (f.confkey) WHERE f.contype = 'f' AND f.confrelid = ? AND a.attname = ?"),
             {t.oid, column}))
        refuse(QStringLiteral("da tabela %1 é referenciado pela chave estrangeira %2 da tabela %3")
                   .arg(t.name, row.value(0).toString(), row.value(1).toString()));
    // The server would accept a table with no columns, which Access does not allow.
    if (existing.size() == 1)
        refuse(QStringLiteral("é o único da tabela %1").arg(t.name));
    // IF EXISTS, because only counter columns have this trigger; its name is built as
    // createCounter builds it.
    run(db, QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                .arg(quoteName(QStringLiteral("Contador.") + keptName(t.name, column)), quoteName(t.name)));
    run(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteName(t.name), quoteName(column)));
}

// name is the index as kept, with its table prefix; constraint is non-empty when the index backs a
// primary-key or unique constraint.
struct ServerIndex {
    QString name;
    QString constraint; // the key it stands for, if any
};

// Matches the listed name (prefix stripped) or the full kept name, ignoring capitals. An exact
// listed match wins; otherwise the first match in relname order is kept.
std::optional<ServerIndex> findIndex(QSqlDatabase &db, const ServerTable &t, const QString &name)
{
    std::optional<ServerIndex> found;
    for (const QVariantList &row :
         postgresRows(db,
                      QStringLiteral("SELECT i.relname, k.conname FROM pg_catalog.pg_index x "
                                     "JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
                                     "LEFT JOIN pg_catalog.pg_constraint k ON k.conindid = x.indexrelid "
                                     "AND k.conrelid = x.indrelid AND k.contype IN ('p', 'u') "
                                     "WHERE x.indrelid = ? ORDER BY i.relname"),
                      {t.oid})) {
        const QString kept = row.value(0).toString();
        if (listedName(t.name, kept).compare(name, Qt::CaseInsensitive) != 0
            && kept.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        ServerIndex ix{kept, row.value(1).toString()};
        if (!found || listedName(t.name, kept) == name)
            found = ix;
    }
    return found;
}

// Every column must exist and no index or key of this table may carry the name. The index is
// stored as "table.name" with the per-column ASC/DESC from the statement.
void createIndex(QSqlDatabase &db, const AccessStatement &st)
{
    const ServerTable t = requireServerTable(db, st.table);
    const QStringList existing = columnNamesOf(db, t.oid);
    for (const QString &c : st.columns)
        if (!existing.contains(c, Qt::CaseInsensitive))
            throw EngineError(QStringLiteral("O campo %1 não existe na tabela %2.").arg(c, t.name));
    if (findIndex(db, t, st.name))
        throw EngineError(QStringLiteral("Já existe um índice ou restrição %1 na tabela %2.").arg(st.name, t.name));
    run(db, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                .arg(st.unique ? QStringLiteral("UNIQUE ") : QString(), quoteName(keptName(t.name, st.name)),
                     quoteName(t.name), quotedColumns(existing, st.columns, st.descending)));
}

void dropIndex(QSqlDatabase &db, const AccessStatement &st)
{
    const ServerTable t = requireServerTable(db, st.table);
    const std::optional<ServerIndex> ix = findIndex(db, t, st.name);
    if (!ix)
        throw EngineError(QStringLiteral("O índice %1 não existe na tabela %2.").arg(st.name, t.name));
    // PostgreSQL does not drop an index that backs a constraint through DROP INDEX, so the
    // constraint is dropped instead, and its index goes with it.
    if (!ix->constraint.isEmpty())
        run(db, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(quoteName(t.name), quoteName(ix->constraint)));
    else
        run(db, QStringLiteral("DROP INDEX %1").arg(quoteName(ix->name)));
}

// kind is "PRIMARY KEY" or "UNIQUE", as runStatement passes it. The constraint is named
// "table.name", as createIndex names indexes, so findIndex finds it either way.
void addKey(QSqlDatabase &db, const AccessStatement &st, const char *kind)
{
    const ServerTable t = requireServerTable(db, st.table);
    const QStringList existing = columnNamesOf(db, t.oid);
    for (const QString &c : st.columns)
        if (!existing.contains(c, Qt::CaseInsensitive))
            throw EngineError(QStringLiteral("O campo %1 não existe na tabela %2.").arg(c, t.name));
    if (findIndex(db, t, st.name))
        throw EngineError(QStringLiteral("Já existe um índice ou restrição %1 na tabela %2.").arg(st.name, t.name));
    run(db, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3 (%4)")
                .arg(quoteName(t.name), quoteName(keptName(t.name, st.name)), QLatin1String(kind),
                     quotedColumns(existing, st.columns)));
}

// When no referenced columns are given, the server uses the referenced table's primary key. The
// constraint keeps st.name without a table prefix; this table's columns are spelled from its own
// list and the referenced ones from the referenced table's list.
void addForeignKey(QSqlDatabase &db, const AccessStatement &st)
{
    const ServerTable t = requireServerTable(db, st.table);
    const std::optional<ServerTable> referenced = findServerTable(db, st.referencedTable);
    if (!referenced)
        throw EngineError(QStringLiteral("A tabela %1, referenciada pela chave estrangeira %2, não existe.")
                              .arg(st.referencedTable, st.name));
    const ServerTable r = *referenced;
    QString references = quoteName(r.name);
    if (!st.referencedColumns.isEmpty())
        references += QStringLiteral(" (%1)").arg(quotedColumns(columnNamesOf(db, r.oid), st.referencedColumns));
    run(db, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4%5")
                .arg(quoteName(t.name), quoteName(st.name), quotedColumns(columnNamesOf(db, t.oid), st.columns),
                     references, st.referenceActions.isEmpty() ? QString() : QLatin1Char(' ') + st.referenceActions));
}

// Scans every constraint of the table and keeps the last one whose full or listed name matches,
// ignoring capitals. Dropping a primary-key or unique constraint also drops its index.
void dropConstraint(QSqlDatabase &db, const AccessStatement &st)
{
    const ServerTable t = requireServerTable(db, st.table);
    QString found;
    for (const QVariantList &row :
         postgresRows(db, QStringLiteral("SELECT conname FROM pg_catalog.pg_constraint WHERE conrelid = ?"),
                      {t.oid})) {
        const QString name = row.value(0).toString();
        if (name.compare(st.name, Qt::CaseInsensitive) == 0
            || listedName(t.name, name).compare(st.name, Qt::CaseInsensitive) == 0)
            found = name;
    }
    if (found.isEmpty())
        throw EngineError(QStringLiteral("A restrição %1 não existe na tabela %2.").arg(st.name, t.name));
    run(db, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(quoteName(t.name), quoteName(found)));
}

// Update T Set C = S, S another column: SQLite and Access convert the value
// to C's type as they store it, PostgreSQL only when told. The value is
// cast to the column's type (a value that does not convert fails the
// statement, and with it the alteration).
QString withCastAssignments(QSqlDatabase &db, const QString &text)
{
    // Only statements of the form UPDATE T SET ...; six tokens is the shortest assignment, "UPDATE
    // T SET a = b".
    const QList<SqlToken> tk = tokenizeSql(text).tokens;
    if (tk.size() < 6 || !tk[0].isWord(QLatin1StringView("UPDATE")) || !tk[1].isName()
        || !tk[2].isWord(QLatin1StringView("SET")))
        return text;
    const std::optional<ServerTable> t = findServerTable(db, tk[1].name());
    if (!t)
        return text;
    // Column types keyed by lower-case name, as format_type writes them, such as "integer" or
    // "character varying(50)".
    QHash<QString, QString> types;
    for (const QVariantList &row : postgresRows(
             db,
             QStringLiteral("SELECT lower(attname), pg_catalog.format_type(atttypid, atttypmod) FROM "
                            "pg_catalog.pg_attribute WHERE attrelid = ? AND attnum > 0 AND NOT attisdropped"),
             {t->oid}))
        types.insert(row.value(0).toString(), row.value(1).toString());
    QString out = text;
    qsizetype shift = 0;
    // Scans the SET list up to WHERE; k + 2 keeps the source token in range.
    for (qsizetype k = 3; k + 2 < tk.size(); ++k) {
        if (tk[k].isWord(QLatin1StringView("WHERE")))
            break;
        // An assignment starts right after SET or a comma: a name, "=", then a name.
        const bool assignment = tk[k].isName() && (tk[k - 1].isWord(QLatin1StringView("SET")) || tk[k - 1].isSymbol(','))
            && tk[k + 1].isSymbol('=') && tk[k + 2].isName();
        if (!assignment)
            continue;
        // The source must be the whole right-hand side, so "a = b + 1" is left as written.
        const bool alone = k + 3 >= tk.size() || tk[k + 3].isSymbol(',') || tk[k + 3].isSymbol(';')
            || tk[k + 3].isWord(QLatin1StringView("WHERE"));
        const QString target = types.value(tk[k].name().toLower());
        // Skipped when the target is not a known column, when the source is not a column of the
        // table, or when both have the same type. Example: Codigo integer and Texto varchar(10)
        // turn "SET Codigo = Texto" into "SET Codigo = CAST(Texto AS integer)".
        if (!alone || target.isEmpty() || !types.contains(tk[k + 2].name().toLower())
            || types.value(tk[k + 2].name().toLower()) == target)
            continue;
        const SqlToken &source = tk[k + 2];
        const QString cast = QStringLiteral("CAST(%1 AS %2)").arg(source.text, target);
        out.replace(source.start + shift, source.end - source.start, cast);
        // shift is the growth of out so far, which keeps later token offsets valid.
        shift += cast.size() - (source.end - source.start);
    }
    return out;
}

void runStatement(QSqlDatabase &db, const QString &text, const AccessStatement &st)
{
    switch (st.kind) {
    case AccessStatement::PassThrough: {
        QSqlQuery q(db);
        // The cast rewrite runs before translateForPostgres, which still resolves the names inside
        // the CAST afterwards.
        if (!q.exec(translateForPostgres(db, withCastAssignments(db, text))))
            throw EngineError(serverMessage(q.lastError()));
        if (db.driver())
            db.driver()->setProperty("orvoRowsChanged", q.numRowsAffected());
        break;
    }
    case AccessStatement::CreateTable:
        createTable(db, text, st);
        break;
    case AccessStatement::DropTable: {
        // The table is found ignoring capitals; dropping it also removes its indexes, triggers and
        // column comments.
        const ServerTable t = requireServerTable(db, st.table);
        run(db, QStringLiteral("DROP TABLE %1").arg(quoteName(t.name)));
        break;
    }
    case AccessStatement::AddColumn:
        addColumn(db, st);
        break;
    case AccessStatement::DropColumn:
        dropColumn(db, st);
        break;
    case AccessStatement::CreateIndex:
        createIndex(db, st);
        break;
    case AccessStatement::DropIndex:
        dropIndex(db, st);
        break;
    case AccessStatement::AddPrimaryKey:
        addKey(db, st, "PRIMARY KEY");
        break;
    case AccessStatement::AddUnique:
        addKey(db, st, "UNIQUE");
        break;
    case AccessStatement::AddForeignKey:
        addForeignKey(db, st);
        break;
    case AccessStatement::DropConstraint:
        dropConstraint(db, st);
        break;
    }
}

// ---- LIKE ---------------------------------------------------------------------------

// The Access pattern as a regular expression, on the server: the function
// lives in the connection's temporary schema, so nothing of it stays in
// the database.
void ensureLikeFunction(QSqlDatabase &db)
{
    // to_regprocedure returns NULL when the function is absent, so the function is created once
    // per session; the temporary schema disappears when the connection closes.
    if (!postgresRows(db, QStringLiteral("SELECT to_regprocedure('pg_temp.orvo_access_like(text)') IS NULL"))
             .value(0)
             .value(0)
             .toBool())
        return;
    // Translates the Access pattern: * becomes .*, ? becomes ., # becomes [0-9], [...] becomes a
    // class, with ! for negation, "[]]" for a literal ] and "[]" for the literal brackets; an
    // unclosed [ and other regex characters are escaped; the result is anchored with ^ and $.
    // Example: 'A*#' gives '^A.*[0-9]$', matched by ~* without regard to case.
    run(db, QStringLiteral(
                R"SQL(CREATE FUNCTION pg_temp.orvo_access_like(p text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE r text := '^'; i int := 1; n int := length(p); c text; j int; body text;
BEGIN
  IF p IS NULL THEN RETURN NULL; END IF;
  WHILE i <= n LOOP
    c := substr(p, i, 1);
    IF c = '*' THEN r := r || '.*';
    ELSIF c = '?' THEN r := r || '.';
    ELSIF c = '#' THEN r := r || '[0-9]';
    ELSIF c = '[' AND strpos(substr(p, i + 1), ']') > 0 THEN
      j := strpos(substr(p, i + 1), ']');
      body := substr(p, i + 1, j - 1);
      IF j = 1 AND substr(p, i + 2, 1) = ']' THEN
        body := ']'; j := 2;
      END IF;
      IF body = '' THEN r := r || '\[\]';
      ELSIF length(body) = 1 THEN r := r || '\' || body;
      ELSIF left(body, 1) = '!' THEN r := r || '[^' || replace(replace(substr(body, 2), '\', '\\'), '^', '\^') || ']';
      ELSE r := r || '[' || replace(replace(body, '\', '\\'), '^', '\^') || ']';
      END IF;
      i := i + j;
    ELSIF strpos('.^$|()[]{}+\*?', c) > 0 THEN r := r || '\' || c;
    ELSE r := r || c;
    END IF;
    i := i + 1;
  END LOOP;
  RETURN r || '$';
END $f$)SQL"));
}

} // namespace

namespace {

bool isSqlWord(const QString &word)
{
    // Built once on first use and compared in upper case.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w :
             {"ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE", "CHECK", "COLUMN",
              "CONSTRAINT", "CREATE", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "ESCAPE",
              "EXISTS", "FOREIGN", "FROM", "FULL", "GROUP", "HAVING", "IN", "INDEX", "INNER", "INSERT", "INTO", "IS",
              "JOIN", "KEY", "LEFT", "LIKE", "LIMIT", "NOT", "NULL", "ON", "OR", "ORDER", "OUTER", "PRIMARY",
              "REFERENCES", "RIGHT", "SELECT", "SET", "TABLE", "THEN", "TIMESTAMP", "TOP", "UNION", "UNIQUE",
              "UPDATE", "VALUES", "WHEN", "WHERE", "WITH"})
            set.insert(QLatin1String(w));
        return set;
    }();
    return words.contains(word.toUpper());
}

} // namespace

// ---- public ---------------------------------------------------------------------------

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

void preparePostgresConnection(QSqlDatabase &db)
{
    // Notices below warnings are not sent, lock waits fail after 5 seconds instead of blocking,
    // and ambiguous input dates read month first.
    run(db, QStringLiteral("SET client_min_messages = warning"));
    run(db, QStringLiteral("SET lock_timeout = '5s'"));
    run(db, QStringLiteral("SET datestyle = 'ISO, MDY'"));
}

// Each ? outside single quotes takes the next value, formatted by the driver. A quote toggles the
// quoted state, so a doubled quote inside a literal toggles twice and leaves it unchanged. A ?
// beyond the given values takes an invalid QVariant and is written as NULL.
QList<QVariantList> postgresRows(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    // The values are written into the text as the driver quotes them: a
    // prepared statement would cost the server two more round trips
    // (PREPARE, DEALLOCATE) for a query that runs once.
    QString text;
    if (values.isEmpty()) {
        text = sql;
    } else {
        qsizetype next = 0;
        bool quoted = false;
        for (const QChar c : sql) {
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            if (c != QLatin1Char('?') || quoted) {
                text += c;
                continue;
            }
            const QVariant v = values.value(next++);
            QSqlField field(QString(), v.metaType());
            field.setValue(v);
            text += v.isNull() ? QStringLiteral("NULL") : db.driver()->formatValue(field);
        }
    }
    QSqlQuery q(db);
    // Forward-only, because the rows are read once in order.
    q.setForwardOnly(true);
    if (!q.exec(text))
        throw EngineError(serverMessage(q.lastError()));
    QList<QVariantList> rows;
    const int count = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < count; ++i)
            row << q.value(i);
        rows << row;
    }
    // An error while fetching rows is reported as one while executing would be.
    if (q.lastError().isValid())
        throw EngineError(serverMessage(q.lastError()));
    return rows;
}

QString translateForPostgres(QSqlDatabase &db, const QString &statement)
{
    // Date literals first: #1/31/2024# is a timestamp.
    QString text = statement;
    // Replaced from last to first, so the offsets of earlier literals stay valid.
    const QList<DateLiteral> dates = findDateLiterals(text);
    for (qsizetype k = dates.size() - 1; k >= 0; --k)
        text.replace(dates[k].start, dates[k].end - dates[k].start,
                     QStringLiteral("TIMESTAMP '%1'").arg(storedDateTimeText(dates[k].when)));

    // Tokenised again, after the date replacement, since the offsets have moved.
    const SqlTokens split = tokenizeSql(text);
    const QList<SqlToken> &tk = split.tokens;
    // A semicolon anywhere but as the final token means more than one statement.
    for (qsizetype k = 0; k + 1 < tk.size(); ++k)
        if (tk[k].isSymbol(';'))
            throw EngineError(QStringLiteral("Só é possível executar um comando SQL de cada vez."));
    // The names are read at most once per statement and only when a name is met.
    QHash<QString, QString> names;
    bool namesRead = false;
    const auto resolve = [&](const QString &name) {
        if (!namesRead) {
            names = namesOf(db);
            namesRead = true;
        }
        return names.value(name.toLower());
    };

    QString out;
    qsizetype copied = 0;
    bool likeSeen = false;
    // Copies the unchanged text up to from, then with; tokens must therefore be handled in order,
    // each replacement after the last.
    const auto replace = [&](qsizetype from, qsizetype to, const QString &with) {
        out += text.mid(copied, from - copied) + with;
        copied = to;
    };
    for (qsizetype k = 0; k < tk.size(); ++k) {
        const SqlToken &t = tk[k];
        // A word before "(" is a function, unless a table's name follows
        // the word that names one (Insert Into T (a, b), References T(c)).
        bool call = k + 1 < tk.size() && tk[k + 1].isSymbol('(');
        if (call && k > 0)
            for (const char *w : {"INTO", "TABLE", "REFERENCES", "ON", "UPDATE", "FROM", "JOIN", "INDEX", ","})
                if (tk[k - 1].isWord(QLatin1StringView(w)) || (w[0] == ',' && tk[k - 1].isSymbol(',')))
                    call = false;
        // Example: "Nome Like 'A*'" becomes "Nome ~* pg_temp.orvo_access_like('A*')". The operand
        // is the next token, a ":" joined to the parameter name after it, and any dotted parts; a
        // lone name operand is resolved to the server's spelling.
        if (t.isWord(QLatin1StringView("LIKE"))
            || (t.isWord(QLatin1StringView("NOT")) && k + 1 < tk.size() && tk[k + 1].isWord(QLatin1StringView("LIKE")))) {
            // x [NOT] LIKE operand: x [!]~* pg_temp.orvo_access_like(operand)
            const bool negated = t.isWord(QLatin1StringView("NOT"));
            const qsizetype like = negated ? k + 1 : k;
            qsizetype last = like + 1;
            // LIKE as the last token: the loop ends and the rest is copied unchanged.
            if (last >= tk.size())
                break;
            if (tk[last].isSymbol(':') && last + 1 < tk.size())
                ++last;
            while (last + 2 < tk.size() && tk[last + 1].isSymbol('.') && tk[last + 2].isName())
                last += 2;
            QString operand = text.mid(tk[like + 1].start, tk[last].end - tk[like + 1].start);
            if (tk[like + 1].isName() && last == like + 1) {
                const QString real = resolve(tk[like + 1].name());
                if (!real.isEmpty())
                    operand = quoteName(real);
            }
            replace(t.start, tk[last].end,
                    QStringLiteral("%1 pg_temp.orvo_access_like(%2)")
                        .arg(negated ? QStringLiteral("!~*") : QStringLiteral("~*"), operand));
            likeSeen = true;
            // Skips the operand tokens already rewritten.
            k = last;
            continue;
        }
        if (t.kind == SqlToken::Word && !call
            && (t.isWord(QLatin1StringView("True")) || t.isWord(QLatin1StringView("False")))) {
            // True and False become 1 and 0 unless a table or column bears that name.
            if (resolve(t.text).isEmpty()) {
                replace(t.start, t.end, t.isWord(QLatin1StringView("True")) ? QStringLiteral("1") : QStringLiteral("0"));
                continue;
            }
        }
        // A word of SQL itself is never taken for a name, as on Access
        // (a column named Desc or Key is written [Desc], [Key]).
        if (t.kind == SqlToken::Word && isSqlWord(t.text))
            continue;
        if (t.kind == SqlToken::QuotedName || (t.kind == SqlToken::Word && !call)) {
            // A parameter's name (":d1") is no column.
            if (k > 0 && tk[k - 1].isSymbol(':') && tk[k - 1].end == t.start)
                continue;
            const QString real = resolve(t.name());
            // A known name becomes the server's spelling, quoted. An unknown bracketed or
            // otherwise quoted name is re-quoted as written; an unknown double-quoted name or
            // plain word stays as written.
            if (!real.isEmpty())
                replace(t.start, t.end, quoteName(real));
            else if (t.kind == SqlToken::QuotedName && !t.text.startsWith(QLatin1Char('"')))
                replace(t.start, t.end, quoteName(t.name()));
        }
    }
    out += text.mid(copied);
    // Created only when a LIKE was rewritten.
    if (likeSeen)
        ensureLikeFunction(db);
    return out;
}

void executeOnPostgres(QSqlDatabase &db, const QString &statement)
{
    if (statement.trimmed().isEmpty())
        throw EngineError(QStringLiteral("O comando SQL está vazio."));
    const AccessStatement st = parseAccessStatement(statement);
    // One statement is one change, also when it takes several steps.
    const bool inChange = changeInProgress(db);
    run(db, inChange ? QStringLiteral("SAVEPOINT orvo_comando") : QStringLiteral("BEGIN"));
    try {
        runStatement(db, statement, st);
        run(db, inChange ? QStringLiteral("RELEASE SAVEPOINT orvo_comando") : QStringLiteral("COMMIT"));
    } catch (...) {
        // The results of the undo steps are ignored, so the statement's own error is the one
        // rethrown.
        QSqlQuery undo(db);
        if (inChange) {
            undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT orvo_comando"));
            // ROLLBACK TO keeps the savepoint; releasing it lets the next statement reuse the
            // name.
            undo.exec(QStringLiteral("RELEASE SAVEPOINT orvo_comando"));
        } else {
            undo.exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
}

QStringList postgresTables(QSqlDatabase &db)
{
    QStringList tables;
    for (const QVariantList &row :
         postgresRows(db, QStringLiteral("SELECT c.relname ") + kTablesOfSchema
                              + QStringLiteral(" AND c.relkind IN ('r', 'p') ORDER BY lower(c.relname), c.relname")))
        tables << row.value(0).toString();
    return tables;
}

QList<ColumnInfo> postgresColumns(QSqlDatabase &db, const QString &table)
{
    const ServerTable t = requireServerTable(db, table);
    QList<ColumnInfo> columns;
    for (const QVariantList &row :
         postgresRows(db,
                      QStringLiteral("SELECT attname, pg_catalog.format_type(atttypid, atttypmod), attnotnull, "
                                     "pg_catalog.col_description(attrelid, attnum) FROM pg_catalog.pg_attribute "
                                     "WHERE attrelid = ? AND attnum > 0 AND NOT attisdropped ORDER BY attnum"),
                      {t.oid})) {
        const QString kept = row.value(3).toString();
        // The Access word kept by keepAccessType wins; without one, the type is derived from the
        // server type.
        columns.append({row.value(0).toString(), kept.isEmpty() ? accessTypeOfPostgres(row.value(1).toString()) : kept,
                        row.value(2).toBool()});
    }
    return columns;
}

QList<IndexInfo> postgresIndexes(QSqlDatabase &db, const QString &table)
{
    const ServerTable t = requireServerTable(db, table);
    QList<IndexInfo> indexes;
    IndexInfo primary;
    bool hasPrimary = false;
    // Each index's columns are joined with chr(1) in key order and split back. An expression
    // position matches no attribute, so it adds no column.
    for (const QVariantList &row : postgresRows(
             db,
             QStringLiteral("SELECT i.relname, x.indisunique, x.indisprimary, "
                            "(SELECT string_agg(a.attname, chr(1) ORDER BY k.o) FROM unnest(x.indkey) WITH ORDINALITY "
                            "AS k(n, o) JOIN pg_catalog.pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.n) "
                            "FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
                            "WHERE x.indrelid = ?"),
             {t.oid})) {
        IndexInfo ix{listedName(t.name, row.value(0).toString()),
                     row.value(3).toString().split(QChar(1), Qt::SkipEmptyParts), row.value(1).toBool(),
                     row.value(2).toBool()};
        if (ix.primary) {
            primary = ix;
            hasPrimary = true;
        } else {
            indexes << ix;
        }
    }
    std::sort(indexes.begin(), indexes.end(),
              [](const IndexInfo &a, const IndexInfo &b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    // The primary key, if any, comes first and the other indexes follow by name, ignoring
    // capitals.
    if (hasPrimary)
        indexes.prepend(primary);
    return indexes;
}

QList<ForeignKeyInfo> postgresForeignKeys(QSqlDatabase &db, const QString &table)
{
    const ServerTable t = requireServerTable(db, table);
    QList<ForeignKeyInfo> keys;
    // One subquery, filled in twice: once with this table's key columns and once with the
    // referenced ones, each in key order and joined with chr(1).
    const QString columnsOf = QStringLiteral(
        "(SELECT string_agg(a.attname, chr(1) ORDER BY k.o) FROM unnest(%1) WITH ORDINALITY AS k(n, o) "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = %2 AND a.attnum = k.n)");
    for (const QVariantList &row :
         postgresRows(db,
                      QStringLiteral("SELECT f.conname, %1, r.relname, %2 FROM pg_catalog.pg_constraint f "
                                     "JOIN pg_catalog.pg_class r ON r.oid = f.confrelid "
                                     "WHERE f.contype = 'f' AND f.conrelid = ? ORDER BY f.conname")
                          .arg(columnsOf.arg(QStringLiteral("f.conkey"), QStringLiteral("f.conrelid")),
                               columnsOf.arg(QStringLiteral("f.confkey"), QStringLiteral("f.confrelid"))),
                      {t.oid}))
        keys.append({row.value(0).toString(), row.value(1).toString().split(QChar(1), Qt::SkipEmptyParts),
                     row.value(2).toString(), row.value(3).toString().split(QChar(1), Qt::SkipEmptyParts)});
    return keys;
}

QString accessTypeOfPostgres(const QString &formatType)
{
    // Examples: "character varying(50)" gives Text(50), "numeric(10,2)" gives Numeric(10,2) and
    // "numeric(19,4)" gives Currency. Checks run in order, so the sized text forms come before the
    // plain ones; a type matching none is returned as given.
    static const QRegularExpression sized(QStringLiteral(R"(^(character varying|character|varchar|char)\((\d+)\)$)"));
    const QString t = formatType.trimmed().toLower();
    if (const QRegularExpressionMatch m = sized.match(t); m.hasMatch())
        return QStringLiteral("Text(%1)").arg(m.captured(2));
    if (t == QLatin1String("text") || t.startsWith(QLatin1String("character varying")))
        return QStringLiteral("LongText");
    if (t == QLatin1String("integer"))
        return QStringLiteral("Long");
    if (t == QLatin1String("smallint"))
        return QStringLiteral("Integer");
    if (t == QLatin1String("bigint"))
        return QStringLiteral("BigInt");
    if (t == QLatin1String("double precision"))
        return QStringLiteral("Double");
    if (t == QLatin1String("real"))
        return QStringLiteral("Single");
    if (t == QLatin1String("numeric(19,4)") || t == QLatin1String("money"))
        return QStringLiteral("Currency");
    if (t.startsWith(QLatin1String("numeric")))
        return QStringLiteral("Numeric") + t.mid(7);
    if (t.startsWith(QLatin1String("timestamp")) || t == QLatin1String("date")
        || t.startsWith(QLatin1String("time")))
        return QStringLiteral("DateTime");
    if (t == QLatin1String("boolean"))
        return QStringLiteral("YesNo");
    if (t == QLatin1String("bytea"))
        return QStringLiteral("LongBinary");
    return formatType;
}

namespace {

// Qt's driver hands out libpq's handles under their struct names.
bool isHandle(const QVariant &h, const char *structName, const char *typedefName)
{
    // Compares the QVariant's type name with either spelling of the libpq pointer type.
    return h.isValid() && (qstrcmp(h.typeName(), structName) == 0 || qstrcmp(h.typeName(), typedefName) == 0);
}

} // namespace

bool serverTransactionFailed(QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // A connection whose handle is not libpq's is reported as not failed.
    if (!isHandle(h, "pg_conn*", "PGconn*"))
        return false;
    PGconn *conn = *static_cast<PGconn *const *>(h.constData());
    // PQTRANS_INERROR: a statement failed inside the open transaction, which commitChange then
    // refuses to commit.
    return conn && PQtransactionStatus(conn) == PQTRANS_INERROR;
}

QList<ResultSource> resultSources(const QSqlQuery &query)
{
    QList<ResultSource> sources;
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    // An empty list when the result is not a libpq one.
    if (!isHandle(h, "pg_result*", "PGresult*"))
        return sources;
    const PGresult *result = *static_cast<PGresult *const *>(h.constData());
    if (!result)
        return sources;
    for (int i = 0; i < PQnfields(result); ++i)
        sources.append({qint64(PQftable(result, i)), PQftablecol(result, i)});
    return sources;
}

QList<ResultOrigin> describeResultSources(QSqlDatabase &db, const QList<ResultSource> &sources)
{
    QHash<qint64, QString> tables;
    QHash<QPair<qint64, int>, ResultOrigin> columns;
    for (const ResultSource &s : sources) {
        // One catalog query for each distinct table; fields with no source table are skipped.
        if (s.table == 0 || tables.contains(s.table))
            continue;
        const QList<QVariantList> rows = postgresRows(
            db,
            QStringLiteral("SELECT c.relname, a.attnum, a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
                           "pg_catalog.col_description(a.attrelid, a.attnum) FROM pg_catalog.pg_class c "
                           "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 "
                           "WHERE c.oid = ?"),
            {s.table});
        tables.insert(s.table, rows.value(0).value(0).toString());
        for (const QVariantList &row : rows) {
            const QString kept = row.value(4).toString();
            ResultOrigin o{row.value(0).toString(), row.value(2).toString(),
                           kept.isEmpty() ? accessTypeOfPostgres(row.value(3).toString()) : kept, false};
            o.counter = isCounterType(o.declared);
            columns.insert({s.table, row.value(1).toInt()}, o);
        }
    }
    QList<ResultOrigin> origins;
    // Parallel to sources; a field with no known origin gets a default-constructed ResultOrigin.
    for (const ResultSource &s : sources)
        origins << columns.value({s.table, s.column});
    return origins;
}

} // namespace orvo::db
