/*
 * Builds the catalogue and the target databases through SQLite, writes a ".dbu" script that opens
 * the workspace on an alias, creates and runs an AlterationRun over that workspace, then reads the
 * results back from the files. The call order matters: makeCatalogue sets the catalogue path that
 * outcome later reads, and openWorkspace creates the run that runAll needs.
 */
#include "AlterFixture.h"

#include "db/CatalogueDatabase.h"
#include "db/OrvoAliasEditor.h"
#include "dialect/AccessDialect.h"
#include "dialect/SqliteFile.h"
#include "support/SqliteRows.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace orvo::test {

namespace {

// Doubles each single quote and wraps the text, so it's becomes 'it''s' inside an SQL literal.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

AlterTest::AlterTest() : data(std::make_unique<TD>())
{
}

AlterTest::~AlterTest()
{
    // The run is built on a reference to *data, so it must go before data does.
    run.reset();
    data.reset();
}

QList<int> AlterTest::makeCatalogue(const QStringList &tables, const QList<Row> &rowList)
{
    catalogue = env.apDir() + QStringLiteral("/Upd_Base/Scripts/Orvo.mdb");
    db::createCatalogueDatabase(catalogue);
    QStringList statements;
    for (int i = 0; i < tables.size(); ++i)
        statements << QStringLiteral("Insert Into Tabelas (CodTabela, Tabela) Values (%1, %2)")
                          .arg(i + 1)
                          .arg(quoted(tables[i]));
    // Alterado is always inserted as 0. A null script becomes SQL Null, while an empty but
    // non-null script becomes ''.
    for (const Row &r : rowList)
        statements << QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, "
                                     "Tamanho, SqlScript, Indexado, ChavePrimaria, Requerido, Prioridade, Alterado) "
                                     "Values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, 0)")
                          .arg(r.codTabela)
                          .arg(quoted(r.alteracao), quoted(r.data))
                          .arg(r.tipo)
                          .arg(r.codAcao)
                          .arg(r.tamanho)
                          .arg(r.script.isNull() ? QStringLiteral("Null") : quoted(r.script))
                          .arg(int(r.indexado))
                          .arg(int(r.chave))
                          .arg(int(r.requerido))
                          .arg(r.prioridade);
    exec(catalogue, statements);
    QList<int> indices;
    // Indice is assigned by the database, so the values are read back in ascending order.
    for (const QString &v : rows(catalogue, QStringLiteral("Select Indice From Alteracoes Order By Indice")))
        indices << v.toInt();
    return indices;
}

QString AlterTest::makeTarget(const QString &name, const QStringList &statements, const QString &alias)
{
    const QString file = env.path(name);
    db::createTargetDatabase(file);
    exec(file, statements);
    // With an empty alias the file is created but not registered.
    if (!alias.isEmpty())
        SetAliasPath(alias, file, MsAccess);
    return file;
}

void AlterTest::openScript(const QString &alias)
{
    // The script uses CRLF line endings and names the catalogue file that makeCatalogue creates.
    const QString script =
        env.writeFile(QStringLiteral("alteracoes.dbu"),
                      "[Information]\r\nAliasName=" + alias.toUtf8() + "\r\nDataBaseUpdate=Orvo.mdb\r\n");
    data->OpenWorkspace(script);
}

void AlterTest::openWorkspace(const QString &alias)
{
    openScript(alias);
    run = std::make_unique<AlterationRun>(*data);
    // The run is prepared and then refreshed, in that order.
    run->prepare();
    run->refresh();
}

void AlterTest::runAll()
{
    run->run();
}

Outcome AlterTest::outcome(int indice)
{
    Outcome o;
    db::SqliteFile file(catalogue, db::SqliteFile::ReadOnly);
    QSqlQuery q(file.db());
    EXPECT_TRUE(q.exec(QStringLiteral("Select Sql, Erro, Alterado From Alteracoes Where Indice = %1").arg(indice)));
    // When no row matches, a default Outcome is returned: empty texts and alterado false.
    if (q.next()) {
        o.sql = q.value(0).toString();
        o.erro = q.value(1).toString();
        o.alterado = q.value(2).toInt() != 0;
    }
    return o;
}

QStringList AlterTest::rows(const QString &path, const QString &sql)
{
    return sqliteRows(path, sql);
}

void AlterTest::exec(const QString &path, const QStringList &statements)
{
    db::SqliteFile file(path, db::SqliteFile::ReadWrite);
    for (const QString &statement : statements)
        db::executeAccessStatement(file.db(), statement);
}

QStringList AlterTest::columns(const QString &file, const QString &table)
{
    QStringList result;
    for (const QString &row :
         rows(file, QStringLiteral("Select name, type, \"notnull\", pk From pragma_table_info('%1')").arg(table))) {
        // Each row is "name|type|notnull|pk". The pk value is the column's 1-based position in the
        // key, so a key column reads "CustomerId INTEGER notnull pk1".
        const QStringList v = row.split(QLatin1Char('|'));
        QString text = v[0] + QLatin1Char(' ') + v[1];
        if (v[2] == QLatin1String("1"))
            text += QStringLiteral(" notnull");
        if (v[3] != QLatin1String("0"))
            text += QStringLiteral(" pk") + v[3];
        result << text;
    }
    return result;
}

} // namespace orvo::test
