// The Access dialect's cases on both engines: an SQLite file and a database
// on the PostgreSQL test server. Every statement is written as the
// alteration engine writes it; every check reads through the dialect.

#include "TestServer.h"

#include "dialect/AccessDialect.h"
#include "dialect/ChangeTransaction.h"
#include "dialect/EngineError.h"
#include "dialect/ServerConnection.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace orvo::db;

namespace {

// Each test runs once per engine named by the parameter. Before every test, the fixture builds
// Clientes with three rows and an index named Nome, so each test starts from the same table.
class DialectCases : public ::testing::TestWithParam<const char *> {
protected:
    // For SQLite, the database is a file in the fixture's temporary folder, and
    // prepareSqliteConnection runs only after the open succeeds.
    void SetUp() override
    {
        if (server()) {
            ORVO_REQUIRE_TEST_SERVER();
            m_db = openServerConnection(kConnection, orvo::test::newServerDatabase());
        } else {
            ASSERT_TRUE(m_dir.isValid());
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
            m_db.setDatabaseName(m_dir.filePath(QStringLiteral("alvo.db")));
            ASSERT_TRUE(m_db.open());
            prepareSqliteConnection(m_db);
        }
        // The statements keep the alteration engine's form, with carriage returns between column
        // definitions and trailing spaces after the inserts, so the dialect must accept that form.
        exec({QStringLiteral("Create Table Clientes (Cod  Long Not Null,\rFilial  Long Not Null,\rNome  Text(40),\r"
                             "Obs  Memo)"),
              QStringLiteral("Insert Into Clientes (Cod, Filial, Nome, Obs) Values (1, 1, 'Ana', '0123')  "),
              QStringLiteral("Insert Into Clientes (Cod, Filial, Nome, Obs) Values (2, 1, 'Bruno', NULL)  "),
              QStringLiteral("Insert Into Clientes (Cod, Filial, Nome, Obs) Values (2, 2, 'Carla', 'x')  "),
              QStringLiteral("CREATE INDEX Nome ON Clientes(Nome)")});
    }

    // The handle is reset before removeDatabase, because Qt warns when a connection is removed
    // while a QSqlDatabase still refers to it.
    void TearDown() override
    {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConnection);
    }

    // Any parameter other than postgresql runs on SQLite.
    bool server() const { return QLatin1String(GetParam()) == QLatin1String("postgresql"); }

    void exec(const QString &statement) { exec(QStringList{statement}); }
    // A refused statement is recorded as a failure and the loop goes on, so later statements still
    // run.
    void exec(const QStringList &statements)
    {
        for (const QString &s : statements) {
            try {
                executeAccessStatement(m_db, s);
            } catch (const EngineError &e) {
                ADD_FAILURE() << s.toStdString() << "\n  refused: " << e.message().toStdString();
            }
        }
    }

    // The statement must be refused and leave the table as it was.
    void refused(const QString &statement)
    {
        // Snapshots every table's columns, indexes, foreign keys and rows, so a refused statement
        // that left any change behind fails the test.
        const QStringList before = everything();
        EXPECT_THROW(executeAccessStatement(m_db, statement), EngineError) << statement.toStdString();
        EXPECT_EQ(everything(), before) << statement.toStdString();
    }

    // Rows of an Access query, values joined with "|", NULL as "NULL",
    // date-times as "yyyy-MM-dd HH:mm:ss".
    QStringList query(const QString &accessText, const QVariantList &values = {})
    {
        QStringList rows;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        const QString text = translateAccessQuery(m_db, accessText);
        bool ok = q.prepare(text);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
        if (!ok) {
            ADD_FAILURE() << text.toStdString() << ": " << q.lastError().text().toStdString();
            return rows;
        }
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // Nulls and date-times become fixed text, so rows from both engines compare as
                // plain strings.
                if (v.isNull())
                    row << QStringLiteral("NULL");
                else if (v.typeId() == QMetaType::QDateTime)
                    row << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else
                    row << v.toString();
            }
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    }

    // One entry per column, such as Nome Text(40), or Cod Long NN for a Not Null column.
    QStringList columns(const QString &table)
    {
        QStringList list;
        for (const ColumnInfo &c : tableColumns(m_db, table))
            list << c.name + QLatin1Char(' ') + c.type + (c.notNull ? QStringLiteral(" NN") : QString());
        return list;
    }

    // One entry per index, such as PrimaryKey(Cod,Filial) unique primary.
    QStringList indexes(const QString &table)
    {
        QStringList list;
        for (const IndexInfo &ix : tableIndexes(m_db, table))
            list << QStringLiteral("%1(%2)%3%4")
                        .arg(ix.name, ix.columns.join(QLatin1Char(',')), ix.unique ? QStringLiteral(" unique") : "",
                             ix.primary ? QStringLiteral(" primary") : "");
        return list;
    }

    QStringList everything()
    {
        QStringList all;
        for (const QString &t : userTables(m_db)) {
            all << t << columns(t) << indexes(t);
            for (const ForeignKeyInfo &fk : tableForeignKeys(m_db, t))
                all << fk.name + QLatin1Char(' ') + fk.referencedTable;
            // Order By 1 fixes the row order, so two snapshots compare line by line.
            all << query(QStringLiteral("Select * From ") + t + QStringLiteral(" Order By 1"));
        }
        return all;
    }

    // The setup rows as query prints them, ordered by Cod and Filial; Bruno's Obs is Null.
    const QStringList m_rows = {"1|1|Ana|0123", "2|1|Bruno|NULL", "2|2|Carla|x"};
    QStringList clientes() { return query(QStringLiteral("SELECT Cod, Filial, Nome, Obs FROM Clientes ORDER BY Cod, Filial")); }

    static inline const QString kConnection = QStringLiteral("dialect-cases");
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

// Each Access type word comes back in the column list as written, except Memo, which is listed as
// LongText.
TEST_P(DialectCases, TypesAreListedWithTheirAccessWords)
{
    exec(QStringLiteral("Create Table Tipos (A  Text(40) Not Null,\rB  Integer,\rC  Long,\rD  Double,\rE  Currency,\r"
                        "F  DateTime,\rG  YesNo,\rH  Memo,\rI  Counter)"));
    // A Yes/No column is never Null: the server says so in its lists.
    EXPECT_EQ(columns(QStringLiteral("Tipos")),
              (QStringList{"A Text(40) NN", "B Integer", "C Long", "D Double", "E Currency", "F DateTime",
                           server() ? "G YesNo NN" : "G YesNo", "H LongText", "I Counter"}));
    // A memo keeps its text as written.
    EXPECT_EQ(query(QStringLiteral("SELECT Obs FROM Clientes WHERE Cod = 1")), QStringList{"0123"});
}

// Table, column and index names match in any case in statements, queries and drops, while listings
// keep the case of creation: Clientes, Email.
TEST_P(DialectCases, NamesAreFoundWhateverTheirCapitals)
{
    exec({QStringLiteral("ALTER TABLE CLIENTES ADD COLUMN Email  Text(60)"),
          QStringLiteral("update clientes set EMAIL = 'a@b' where COD = 1"),
          QStringLiteral("CREATE INDEX email ON clientes(EMAIL)")});
    EXPECT_EQ(query(QStringLiteral("select [email] from CLIENTES where cod = 1")), QStringList{"a@b"});
    EXPECT_EQ(userTables(m_db), QStringList{"Clientes"});
    EXPECT_EQ(columns(QStringLiteral("clientes")).last(), QStringLiteral("Email Text(60)"));
    // Words of SQL stay words where a table has columns of those names.
    exec({QStringLiteral("Create Table Chaves ([Key]  Long, [Desc]  Text(10))"),
          QStringLiteral("Insert Into Chaves ([Key], [Desc]) Values (1, 'um')")});
    // Desc here is the sort keyword, while the bracketed [Desc] below is the column.
    EXPECT_EQ(query(QStringLiteral("Select Nome From Clientes Order By Nome Desc")),
              (QStringList{"Carla", "Bruno", "Ana"}));
    EXPECT_EQ(query(QStringLiteral("Select [desc] From Chaves Where [KEY] = 1")), QStringList{"um"});
    exec(QStringLiteral("Drop Table Chaves"));
    exec({QStringLiteral("DROP INDEX EMAIL ON CLIENTES"), QStringLiteral("ALTER TABLE clientes DROP COLUMN eMail")});
    EXPECT_EQ(indexes(QStringLiteral("Clientes")), QStringList{"Nome(Nome)"});
    EXPECT_EQ(clientes(), m_rows);
}

// A Yes/No field is never Null and reads No where nothing was given.
TEST_P(DialectCases, YesNoReadsNoWhereNothingWasGiven)
{
    // Adding Ativo and Vip gives the existing rows No, a row inserted without them also gets No,
    // and Vip = True reaches both rows with Cod 2.
    exec({QStringLiteral("ALTER TABLE Clientes ADD COLUMN Ativo  YesNo"),
          QStringLiteral("ALTER TABLE Clientes ADD COLUMN Vip  Bit Not Null"),
          QStringLiteral("Insert Into Clientes (Cod, Filial) Values (3, 1)"),
          QStringLiteral("Create Table Flags (Cod  Long, A  YesNo, B  YesNo Not Null)"),
          QStringLiteral("Insert Into Flags (Cod) Values (1)"), QStringLiteral("Update Clientes Set Vip = True Where Cod = 2")});
    EXPECT_EQ(query(QStringLiteral("SELECT Cod, Ativo, Vip FROM Clientes ORDER BY Cod, Filial")),
              (QStringList{"1|0|0", "2|0|1", "2|0|1", "3|0|0"}));
    EXPECT_EQ(query(QStringLiteral("SELECT Cod FROM Clientes WHERE Vip = False ORDER BY Cod")), (QStringList{"1", "3"}));
    EXPECT_EQ(query(QStringLiteral("SELECT A, B FROM Flags")), QStringList{"0|0"});
}

// Each Not Null column added to the three filled rows gets its type's empty value in every row, so
// DISTINCT returns a single value. That value is empty text, 0, or for DateTime the Access zero
// date 1899-12-30.
TEST_P(DialectCases, NotNullColumnOnATableWithRowsGetsTheEmptyValue)
{
    struct Case {
        const char *type;
        const char *listed;
        const char *empty;
    };
    const Case cases[] = {
        {"Text(10)", "Text(10)", ""}, {"Long", "Long", "0"},          {"Double", "Double", "0"},
        {"YesNo", "YesNo", "0"},      {"DateTime", "DateTime", "1899-12-30 00:00:00"}, {"Memo", "LongText", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Novo1, Novo2 and so on, so each case adds a new column instead of clashing with the one
        // before.
        const QString column = QStringLiteral("Novo%1").arg(++n);
        exec(QStringLiteral("ALTER TABLE Clientes ADD COLUMN %1  %2 Not Null").arg(column, QString::fromUtf8(c.type)));
        EXPECT_EQ(query(QStringLiteral("SELECT DISTINCT %1 FROM Clientes").arg(column)),
                  QStringList{QString::fromUtf8(c.empty)});
        EXPECT_EQ(columns(QStringLiteral("Clientes")).last(),
                  column + QLatin1Char(' ') + QString::fromUtf8(c.listed) + QStringLiteral(" NN"));
    }
    EXPECT_EQ(clientes(), m_rows);
    // Not Null holds for rows to come.
    refused(QStringLiteral("Insert Into Clientes (Cod, Filial) Values (9, 9)"));
}

// Two tables may each have an index named Nome and a key named PrimaryKey, and the key is listed
// as unique primary. A second Nome on the same table is refused.
TEST_P(DialectCases, IndexAndKeyNamesBelongToTheirTable)
{
    exec({QStringLiteral("Create Table Pedidos (Cod  Long Not Null,\rNome  Text(10))"),
          QStringLiteral("CREATE INDEX Nome ON Pedidos(Nome)"),
          QStringLiteral("ALTER TABLE Clientes add CONSTRAINT PrimaryKey PRIMARY KEY (Cod, Filial)"),
          QStringLiteral("ALTER TABLE Pedidos add CONSTRAINT PrimaryKey PRIMARY KEY (Cod)")});
    EXPECT_EQ(indexes(QStringLiteral("Clientes")), (QStringList{"PrimaryKey(Cod,Filial) unique primary", "Nome(Nome)"}));
    EXPECT_EQ(indexes(QStringLiteral("Pedidos")), (QStringList{"PrimaryKey(Cod) unique primary", "Nome(Nome)"}));
    refused(QStringLiteral("CREATE INDEX Nome ON Pedidos(Nome)"));
    refused(QStringLiteral("Insert Into Pedidos (Cod) Values (Null)"));

    // Drop Index takes an index or the primary key, of that table only.
    exec({QStringLiteral("Drop Index Nome On Pedidos"), QStringLiteral("Drop Index PrimaryKey On Pedidos")});
    EXPECT_EQ(indexes(QStringLiteral("Pedidos")), QStringList{});
    EXPECT_EQ(indexes(QStringLiteral("Clientes")), (QStringList{"PrimaryKey(Cod,Filial) unique primary", "Nome(Nome)"}));
    // Dropping an index that is already gone is refused and changes nothing.
    refused(QStringLiteral("Drop Index Nome On Pedidos"));
    exec(QStringLiteral("CREATE unique INDEX Cod ON Pedidos(Cod)"));
    EXPECT_EQ(indexes(QStringLiteral("Pedidos")), QStringList{"Cod(Cod) unique"});
    EXPECT_EQ(clientes(), m_rows);
}

// The key keeps its name, its columns in order and the referenced table. While it exists, an order
// for a missing client and dropping Clientes are both refused; once it is dropped, a second drop
// is refused.
TEST_P(DialectCases, NamedForeignKeysAreKeptAndDropped)
{
    exec({QStringLiteral("ALTER TABLE Clientes add CONSTRAINT PrimaryKey PRIMARY KEY (Cod, Filial)"),
          QStringLiteral("Create Table Pedidos (Num  Long,\rCodCliente  Long,\rFilial  Long)"),
          QStringLiteral("Insert Into Pedidos Values (100, 1, 1)"),
          QStringLiteral(" Alter Table Pedidos Add CONSTRAINT PedidosClientesCod FOREIGN KEY (CodCliente, Filial) "
                         "REFERENCES Clientes(Cod, Filial)")});
    const QList<ForeignKeyInfo> keys = tableForeignKeys(m_db, QStringLiteral("Pedidos"));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].name, QStringLiteral("PedidosClientesCod"));
    EXPECT_EQ(keys[0].columns, (QStringList{"CodCliente", "Filial"}));
    EXPECT_EQ(keys[0].referencedTable, QStringLiteral("Clientes"));
    refused(QStringLiteral("Insert Into Pedidos Values (101, 7, 7)"));
    refused(QStringLiteral("Drop Table Clientes"));
    exec(QStringLiteral("ALTER TABLE Pedidos  DROP CONSTRAINT PedidosClientesCod"));
    EXPECT_TRUE(tableForeignKeys(m_db, QStringLiteral("Pedidos")).isEmpty());
    refused(QStringLiteral("ALTER TABLE Pedidos  DROP CONSTRAINT PedidosClientesCod"));
}

// Counter values start at 1, an explicit 10 is accepted, and the next value continues at 11. A
// Counter added to Clientes numbers its three rows 1 to 3.
TEST_P(DialectCases, CountersNumberAsAccessNumbers)
{
    exec({QStringLiteral("Create Table Notas (Num  Counter,\rTexto  Text(10))"),
          QStringLiteral("Insert Into Notas (Texto) Values ('a')"), QStringLiteral("Insert Into Notas (Texto) Values ('b')"),
          QStringLiteral("Insert Into Notas (Num, Texto) Values (10, 'c')"),
          QStringLiteral("Insert Into Notas (Texto) Values ('d')"),
          QStringLiteral("ALTER TABLE Clientes ADD COLUMN Seq  Counter")});
    EXPECT_EQ(query(QStringLiteral("Select Num, Texto From Notas Order By Num")),
              (QStringList{"1|a", "2|b", "10|c", "11|d"}));
    EXPECT_EQ(query(QStringLiteral("Select Seq From Clientes Order By Seq")), (QStringList{"1", "2", "3"}));
}

// Access literals are translated: True and False, dates between hashes in month/day/year order,
// and Like patterns. In patterns, * matches any run and ? one character, [...] and [!...] are
// sets, _ and . are plain characters, and letters match in any case. A bound value gets the same
// pattern handling as a written one.
TEST_P(DialectCases, AccessLiteralsAndWildcards)
{
    exec({QStringLiteral("Create Table Alteracoes (Indice  Long,\rAlteracao  Text(40),\rAlterado  YesNo,\rData  DateTime)"),
          QStringLiteral("Insert Into Alteracoes Values (1, 'Nome', False, #1/31/2024 10:00:00#)"),
          QStringLiteral("Insert Into Alteracoes Values (2, 'Cod_Filial', False, #2/1/2024#)"),
          QStringLiteral("Insert Into Alteracoes Values (3, 'CodCliente', False, #2/2/2024#)"),
          QStringLiteral("Update Alteracoes Set Alterado = True Where Indice  In (1,3)")});
    struct Case {
        const char *where;
        QStringList expected;
    };
    const Case cases[] = {
        {"Alterado = True", {"1", "3"}},
        {"Alterado = False", {"2"}},
        {"Alteracao Like '*cod*'", {"2", "3"}},
        {"Alteracao Like 'N?me'", {"1"}},
        {"Alteracao Like 'Cod_*'", {"2"}},
        {"Alteracao Like '[a-c]od[!_]*'", {"3"}},
        {"Alteracao Not Like 'Cod*'", {"1"}},
        {"Alteracao Like '*.*'", {}},
        {"Data >= #2/1/2024#", {"2", "3"}},
        {"Data = #1/31/2024 10:00:00#", {"1"}},
        {"Data Between #1/31/2024# And #2/1/2024#", {"1", "2"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(query(QStringLiteral("Select Indice From Alteracoes Where %1 Order By Indice").arg(QLatin1String(c.where))),
                  c.expected)
            << c.where;
    EXPECT_EQ(query(QStringLiteral("Select Indice From Alteracoes Where Alteracao Like ? Order By Indice"),
                    {QStringLiteral("c*")}),
              (QStringList{"2", "3"}));
    // A 12-hour time with PM becomes 24-hour, so 8:30 PM reads 20:30:00.
    exec(QStringLiteral("Update Alteracoes Set Data = #3/1/2024 8:30 PM# Where Indice = 1"));
    EXPECT_EQ(query(QStringLiteral("Select Data From Alteracoes Where Indice = 1")), QStringList{"2024-03-01 20:30:00"});
}

// The statements of one alteration are one change: a failed one is undone
// alone and the next still runs; rolling back leaves the database as it was.
TEST_P(DialectCases, AnAlterationIsAllOrNothing)
{
    const QStringList before = everything();
    beginChange(m_db, ChangeKind::Schema);
    exec({QStringLiteral("ALTER TABLE Clientes ADD COLUMN TmpNewField  Text(40)"),
          QStringLiteral("Update Clientes Set TmpNewField = Nome")});
    // This error is caught here, not by exec, and the change stays open afterwards.
    EXPECT_THROW(executeAccessStatement(m_db, QStringLiteral("Update Clientes Set Nada = 1")), EngineError);
    exec({QStringLiteral("ALTER TABLE Clientes DROP COLUMN Obs"), QStringLiteral("ALTER TABLE Clientes ADD COLUMN Obs  Long")});
    // As on Access, a column an index uses stays.
    EXPECT_THROW(executeAccessStatement(m_db, QStringLiteral("ALTER TABLE Clientes DROP COLUMN Nome")), EngineError);
    EXPECT_TRUE(changeInProgress(m_db));
    // Rollback undoes the added, dropped and retyped columns together, so the snapshot matches the
    // one taken before beginChange.
    rollbackChange(m_db);
    EXPECT_FALSE(changeInProgress(m_db));
    EXPECT_EQ(everything(), before);

    // The same change committed.
    beginChange(m_db, ChangeKind::Schema);
    // Changing Nome's size goes through a copy: copy the values, drop the index that uses Nome,
    // drop and re-add Nome as Text(60), copy back, then drop the copy.
    exec({QStringLiteral("ALTER TABLE Clientes ADD COLUMN TmpNewField  Text(40)"),
          QStringLiteral("Update Clientes Set TmpNewField = Nome"), QStringLiteral("Drop Index Nome On Clientes"),
          QStringLiteral("ALTER TABLE Clientes DROP COLUMN Nome"),
          QStringLiteral("ALTER TABLE Clientes ADD COLUMN Nome  Text(60)"),
          QStringLiteral("Update Clientes Set Nome = TmpNewField"),
          QStringLiteral("ALTER TABLE Clientes DROP COLUMN TmpNewField")});
    commitChange(m_db);
    EXPECT_EQ(query(QStringLiteral("SELECT Cod, Filial, Nome FROM Clientes ORDER BY Cod, Filial")),
              (QStringList{"1|1|Ana", "2|1|Bruno", "2|2|Carla"}));
    EXPECT_EQ(columns(QStringLiteral("Clientes")).last(), QStringLiteral("Nome Text(60)"));
}

// Each is refused and changes nothing: an unknown table, two statements in one, text that is not
// SQL, blank text, a column name that differs from Nome only by case, and a table name that
// differs from Clientes only by case.
TEST_P(DialectCases, ErrorsComeBackAndChangeNothing)
{
    refused(QStringLiteral("Update Faltante Set A = 1"));
    refused(QStringLiteral("Delete From Clientes; Drop Table Clientes"));
    refused(QStringLiteral("Isto não é SQL"));
    refused(QStringLiteral("  \r "));
    refused(QStringLiteral("ALTER TABLE Clientes ADD COLUMN nome  Text(5)"));
    refused(QStringLiteral("Create Table clientes (A  Long)"));
}

// The name generator uses each parameter as the test name suffix, giving names such as
// Engines/DialectCases.AnAlterationIsAllOrNothing/sqlite.
INSTANTIATE_TEST_SUITE_P(Engines, DialectCases, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<const char *> &engine) { return std::string(engine.param); });

} // namespace
