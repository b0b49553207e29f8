/*
 * Creates two kinds of SQLite file: a new alteration catalogue with its lookup tables filled in,
 * and the update-log table of a target database. Both run their statements through withConnection.
 * That function opens a uniquely named QSQLITE connection, checks that the file reads as a
 * database, runs the work, and removes the connection before it reports any error as an
 * EngineError that names the file. A new file is first made empty with NewOnly, so an existing
 * file is never overwritten. A file this code created is removed again when a later step throws. A
 * server URI skips all file handling and opens a TargetDatabase instead.
 */
#include "db/CatalogueDatabase.h"

#include "platform/PathNames.h"

#include "db/SqlEngine.h"
#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"
#include "dialect/ServerConnection.h"
#include "dialect/TargetDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <functional>

namespace orvo::db {

namespace {

// Runs work on a connection of its own to the file, closed afterwards.
void withConnection(const QString &fileName, const std::function<void(QSqlDatabase &)> &work)
{
    // Qt connection names must be unique, so each call takes the next number from an atomic
    // counter; the first call uses orvo-create-1 and two threads never share a name.
    static std::atomic<int> counter = 0;
    const QString name = QStringLiteral("orvo-create-%1").arg(++counter);
    QString error;
    {
        // The QSqlDatabase lives only inside this block, so no handle to the connection is left
        // when removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!db.open()) {
            error = sqlErrorText(db.lastError());
        } else {
            try {
                prepareSqliteConnection(db);
                QSqlQuery check(db);
                // Opening a file that is not an SQLite database can still succeed, but the first
                // read fails; this query makes that failure appear before any work is done.
                if (!check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                    throw EngineError(sqlErrorText(check.lastError()));
                // The check statement is released before the work uses the same connection.
                check.finish();
                work(db);
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
                // An EngineError carries its own message, which replaces the generic what() text.
                if (auto *engine = dynamic_cast<const EngineError *>(&e))
                    error = engine->message();
            }
            // The connection is closed only when open succeeded, and also after work threw, since
            // the exception was caught above.
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // An error from open, the check or the work is thrown only after the connection has been
    // removed, prefixed with the file name.
    if (!error.isEmpty())
        throw EngineError(QStringLiteral("Banco de dados \"%1\": %2").arg(fileName, error));
}

// Table statements in Access dialect, each passed as it stands to executeAccessStatement;
// Alteracoes gets its Indice as an auto-increment primary key.
const char *const kCatalogueTables[] = {
    "Create Table Tabelas (CodTabela Integer Not Null, Tabela Text(40), "
    "Constraint PK_Tabelas Primary Key (CodTabela))",
    "Create Table Alteracoes (CodTabela Integer, Alteracao Text(80), Data DateTime, CodTipoDados Integer, "
    "CodAcao Integer, Tamanho SmallInt, SqlScript LongText, Indice Integer Primary Key AutoIncrement, "
    "Alterado YesNo Default 0, Erro LongText, Indexado YesNo Default 0, ChavePrimaria YesNo Default 0, "
    "Requerido YesNo Default 0, Sql LongText, Prioridade Integer)",
    "Create Table Acoes (CodAcao Integer Not Null, Acao Text(20), Constraint PK_Acoes Primary Key (CodAcao))",
    "Create Table TipoDados (CodTipoDados Integer Not Null, TipoDados Text(40), InternalName Text(15), "
    "UsesTamanho YesNo Default 0, Constraint PK_TipoDados Primary Key (CodTipoDados))",
    "Create Table Projeto (Sistema Text(40), Alias Text(40))",
};

// One row of the Acoes table: code and display name.
struct Action {
    int code;
    const char *name;
};

// One row per action code the alteration run knows.
const Action kActions[] = {
    {1, "Criar Tabela"},  {2, "Apagar Tabela"},  {4, "Alterar Tipo"},        {5, "Executar Script"},
    {6, "Criar Campo"},   {7, "Apagar Campo"},   {8, "Renomear Campo"},      {10, "Criar Integridade"},
    {11, "Criar Índice"}, {12, "Inserir Dados"}, {14, "Criar Índice Único"}, {15, "Apagar Integridade"},
};

// One row of TipoDados; usesSize is written to UsesTamanho as 1 or 0.
struct ColumnType {
    int code;
    const char *name;
    const char *internalName;
    bool usesSize;
};

// The usual column types; code 2, the sized text, is the default of a new
// alteration. LongText is the Access word for a memo that SQLite keeps as
// text.
const ColumnType kTypes[] = {
    {1, "Inteiro", "Integer", false},    {2, "Texto", "Text", true},          {3, "Inteiro Longo", "Long", false},
    {4, "Número Real", "Double", false}, {5, "Moeda", "Currency", false},     {6, "Data/Hora", "DateTime", false},
    {7, "Lógico", "YesNo", false},       {8, "Memorando", "LongText", false},
};

// Makes an SQL text literal by doubling each single quote and wrapping the result in quotes; for
// example d'água becomes 'd''água'.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

void createCatalogueDatabase(const QString &fileName)
{
    // An existing path is refused before anything is written, so the catch below can only ever
    // remove a file this call made.
    if (QFileInfo::exists(fileName))
        throw EngineError(QStringLiteral("O arquivo \"%1\" já existe; o catálogo não foi criado").arg(fileName));
    // Missing parent folders of the file are made first.
    ForceDirectories(QFileInfo(fileName).absolutePath());
    {
        QFile file(fileName);
        // NewOnly fails if the file appeared after the check above. The empty file is closed at
        // the end of the block, and SQLite opens a zero-byte file as an empty database.
        if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw EngineError(
                QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    }
    try {
        // All tables are created first, then Acoes and TipoDados are filled. For example, {2,
        // Texto, Text, true} becomes Insert Into TipoDados (...) Values (2, 'Texto', 'Text', 1).
        withConnection(fileName, [](QSqlDatabase &db) {
            for (const char *statement : kCatalogueTables)
                executeAccessStatement(db, QString::fromUtf8(statement));
            for (const Action &a : kActions)
                executeAccessStatement(db,
                                       QStringLiteral("Insert Into Acoes (CodAcao, Acao) Values (%1, %2)")
                                           .arg(a.code)
                                           .arg(quoted(QString::fromUtf8(a.name))));
            for (const ColumnType &t : kTypes)
                executeAccessStatement(
                    db,
                    QStringLiteral("Insert Into TipoDados (CodTipoDados, TipoDados, InternalName, UsesTamanho) "
                                   "Values (%1, %2, %3, %4)")
                        .arg(t.code)
                        .arg(quoted(QString::fromUtf8(t.name)), quoted(QString::fromUtf8(t.internalName)))
                        .arg(t.usesSize ? 1 : 0));
        });
    } catch (...) {
        // Any failure, including one after some tables were made, deletes the file before the
        // exception goes on.
        QFile::remove(fileName);
        throw;
    }
}

// Returns true only when this call created OrvoDataBaseUpdate.
bool createTargetDatabase(const QString &fileName)
{
    // A database on a server exists already: only its update log is made.
    if (isServerUri(fileName)) {
        // On a server nothing is created or removed as a file: the database is opened read-write
        // through TargetDatabase.
        TargetDatabase target(fileName, SqliteFile::ReadWrite);
        // The name is compared without case, so a table already named in other letter case counts
        // as present.
        for (const QString &table : userTables(target.db()))
            if (table.compare(QLatin1String("OrvoDataBaseUpdate"), Qt::CaseInsensitive) == 0)
                return false;
        executeAccessStatement(target.db(), QStringLiteral("Create Table OrvoDataBaseUpdate (LastUpdate DateTime)"));
        return true;
    }
    // Whether the path existed is kept, so that on failure only a file made here is deleted. A
    // path that exists but is a folder is refused.
    const bool existed = QFileInfo::exists(fileName);
    if (existed && !QFileInfo(fileName).isFile())
        throw EngineError(QStringLiteral("\"%1\" não é um arquivo").arg(fileName));
    if (!existed) {
        QFile file(fileName);
        if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw EngineError(
                QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    }
    bool created = false;
    try {
        // created is set only after the table is made; the early return when the table exists
        // leaves it false.
        withConnection(fileName, [&](QSqlDatabase &db) {
            for (const QString &table : userTables(db))
                if (table.compare(QLatin1String("OrvoDataBaseUpdate"), Qt::CaseInsensitive) == 0)
                    return;
            executeAccessStatement(db, QStringLiteral("Create Table OrvoDataBaseUpdate (LastUpdate DateTime)"));
            created = true;
        });
    } catch (...) {
        if (!existed)
            QFile::remove(fileName);
        throw;
    }
    return created;
}

} // namespace orvo::db
