/*
 * Reads and writes a target database's alteration history, on a SQLite file or a PostgreSQL server
 * alike. Each statement is written once in SQLite form and passed through sql(), which rewrites it
 * for the server. It then runs through query(), which picks the engine's row reader. The reading
 * methods return nothing when existe() is false. situacao() folds the rows, taken in written
 * order, into each Indice's last outcome, while registrar() only appends.
 */
#include "alter/AlterationHistory.h"

#include "db/FieldTypes.h"
#include "dialect/AccessDialect.h"
#include "dialect/PostgresDialect.h"
#include "dialect/SqliteSchema.h"

#include <QRegularExpression>

namespace orvo {

using namespace db::sqlite;

// The same name is also written literally in garantir()'s statement and in sql()'s list, so a
// change must be made in all three places.
const QString AlterationHistory::Tabela = QStringLiteral("OrvoDataBaseHistory");

bool AlterationHistory::existe()
{
    // On a server the name is matched against the user tables without regard to case; on SQLite
    // findTable looks it up.
    if (db::isPostgres(m_db))
        return db::userTables(m_db).contains(Tabela, Qt::CaseInsensitive);
    return findTable(m_db, Tabela).has_value();
}

// The history's own queries, for the engine of the database: on a server
// the names are written as the table was created (quoted), a catalogue's
// name is compared without regard to case with lower(), and rows come in the
// order they were written (the table is only ever appended to).
QString AlterationHistory::sql(const char *sqlite) const
{
    if (!db::isPostgres(m_db))
        return QString::fromUtf8(sqlite);
    QString text = QString::fromUtf8(sqlite);
    // Each name is quoted only as a whole word, so "Catalogo = ?" becomes "\"Catalogo\" = ?". This
    // must happen before the next replacement, which looks for the quoted form.
    for (const char *name : {"OrvoDataBaseHistory", "Indice", "Catalogo", "DataExecucao", "Alterado", "Tabela",
                             "Alteracao", "CodAcao", "Sql", "Erro"})
        text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(name))),
                     QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"'));
    text.replace(QStringLiteral("\"Catalogo\" = ? COLLATE NOCASE"), QStringLiteral("lower(\"Catalogo\") = lower(?)"));
    text.replace(QStringLiteral("ORDER BY rowid"), QStringLiteral("ORDER BY ctid"));
    return text;
}

void AlterationHistory::garantir()
{
    // Returns at once when the table exists, so repeated calls change nothing.
    if (existe())
        return;
    // Written in the Access dialect and given to db::executeAccessStatement, whichever engine m_db
    // uses.
    db::executeAccessStatement(m_db,
                               QStringLiteral("Create Table OrvoDataBaseHistory (Indice  Long Not Null, "
                                              "Catalogo  Text(255), DataExecucao  DateTime, Alterado  YesNo, "
                                              "Tabela  Text(80), Alteracao  Text(80), CodAcao  Long, "
                                              "Sql  Memo, Erro  Memo)"));
}

AlterationHistory::Situacao AlterationHistory::situacao(const QString &catalogo)
{
    Situacao s;
    if (!existe())
        return s;
    // Later rows override earlier ones: if Indice 7 failed and then succeeded, 7 ends up in feitas
    // and not in falhas. If the order is reversed, it ends up in falhas only.
    for (const QVariantList &row :
         query(sql("SELECT Indice, Alterado FROM OrvoDataBaseHistory WHERE Catalogo = ? COLLATE NOCASE "
                   "ORDER BY rowid"),
               {catalogo})) {
        const int indice = row.value(0).toInt();
        const bool feita = row.value(1).toInt() != 0;
        (feita ? s.feitas : s.falhas).insert(indice);
        (feita ? s.falhas : s.feitas).remove(indice);
    }
    return s;
}

void AlterationHistory::registrar(const AlteracaoNoHistorico &e)
{
    // Alterado is stored as 0 or 1 and the date as text from db::dateTimeText. situacao() and
    // todas() read them back with toInt() != 0 and db::dateTimeOfStored.
    query(sql("INSERT INTO OrvoDataBaseHistory (Indice, Catalogo, DataExecucao, Alterado, Tabela, Alteracao, "
              "CodAcao, Sql, Erro) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {e.indice, e.catalogo, db::dateTimeText(e.quando), int(e.alterado), e.tabela, e.alteracao, e.codAcao, e.sql,
          e.erro});
}

QList<AlteracaoNoHistorico> AlterationHistory::todas()
{
    QList<AlteracaoNoHistorico> entradas;
    if (!existe())
        return entradas;
    for (const QVariantList &row :
         query(sql("SELECT Indice, Catalogo, DataExecucao, Alterado, Tabela, Alteracao, CodAcao, Sql, "
                   "Erro FROM OrvoDataBaseHistory ORDER BY rowid")))
        entradas.append({row.value(0).toInt(), row.value(1).toString(), db::dateTimeOfStored(row.value(2)),
                         row.value(3).toInt() != 0, row.value(4).toString(), row.value(5).toString(),
                         row.value(6).toInt(), row.value(7).toString(), row.value(8).toString()});
    return entradas;
}

QList<QVariantList> AlterationHistory::query(const QString &text, const QVariantList &values)
{
    // Both readers take the same text and positional values; only the engine decides which one
    // runs.
    return db::isPostgres(m_db) ? db::postgresRows(m_db, text, values) : rows(m_db, text, values);
}

} // namespace orvo
