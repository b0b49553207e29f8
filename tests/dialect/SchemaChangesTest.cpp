#include "DialectDatabase.h"

#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"

using namespace orvo::db;

namespace {

QStringList indexSummary(QSqlDatabase &db, const QString &table)
{
    QStringList summary;
    for (const IndexInfo &ix : tableIndexes(db, table))
        summary << QStringLiteral("%1(%2)%3%4")
                       .arg(ix.name, ix.columns.join(QLatin1Char(',')),
                            ix.unique ? QStringLiteral(" unique") : QString(),
                            ix.primary ? QStringLiteral(" primary") : QString());
    return summary;
}

class SchemaChanges : public orvo::test::DialectDatabase {
protected:
    void SetUp() override
    {
        DialectDatabase::SetUp();
        exec({QStringLiteral("Create Table Clientes (Cod  Long Not Null,\rFilial  Long Not Null,\rNome  Text(40),\r"
                             "Obs  Memo)"),
              QStringLiteral("Insert Into Clientes (Cod, Filial, Nome, Obs) Values (1, 1, 'Ana', '0123')  "),
              QStringLiteral("Insert Into Clientes (Cod, Filial, Nome, Obs) Values (2, 1, 'Bruno', NULL)  "),
              QStringLiteral("Insert Into Clientes (Cod, Filial, Nome, Obs) Values (2, 2, 'Carla', 'x')  "),
              QStringLiteral("CREATE INDEX Nome ON Clientes(Nome)")});
    }

    QStringList clientes()
    {
        return query(QStringLiteral("SELECT Cod, Filial, Nome, Obs FROM Clientes ORDER BY Cod, Filial"));
    }

    const QStringList m_rows = {"1|1|Ana|0123", "2|1|Bruno|NULL", "2|2|Carla|x"};
};

TEST_F(SchemaChanges, CreateTableKeepsTheAccessTypeWords)
{
    exec(QStringLiteral("Create Table Tipos (A  Text(40) Not Null,\rB  Integer,\rC  Long,\rD  Double,\rE  Currency,\r"
                        "F  DateTime,\rG  YesNo,\rH  Memo)"));
    QStringList columns;
    for (const ColumnInfo &c : tableColumns(m_db, QStringLiteral("Tipos")))
        columns << c.name + QLatin1Char(' ') + c.type + (c.notNull ? QStringLiteral(" NN") : QString());
    EXPECT_EQ(columns,
              (QStringList{"A Text(40) NN", "B Integer", "C Long", "D Double", "E Currency", "F DateTime", "G YesNo",
                           "H LongText"}));
    // A memo keeps text affinity: "0123" stays "0123".
    EXPECT_EQ(query(QStringLiteral("SELECT typeof(Obs), Obs FROM Clientes WHERE Cod = 1")), QStringList{"text|0123"});
}

// A Yes/No field is never Null: added to a table with rows, created with a
// table, with or without Not Null, it reads No where nothing was given.
TEST_F(SchemaChanges, YesNoReadsNoWhereNothingWasGiven)
{
    exec({QStringLiteral("ALTER TABLE Clientes ADD COLUMN Ativo  YesNo"),
          QStringLiteral("ALTER TABLE Clientes ADD COLUMN Vip  Bit Not Null"),
          QStringLiteral("Insert Into Clientes (Cod, Filial) Values (3, 1)"),
          QStringLiteral("Create Table Flags (Cod  Long, A  YesNo, B  YesNo Not Null, C  Logical Default 1)"),
          QStringLiteral("Insert Into Flags (Cod) Values (1)")});
    EXPECT_EQ(query(QStringLiteral("SELECT Cod, Ativo, Vip FROM Clientes ORDER BY Cod, Filial")),
              (QStringList{"1|0|0", "2|0|0", "2|0|0", "3|0|0"}));
    EXPECT_EQ(query(QStringLiteral("SELECT A, B, C FROM Flags")), QStringList{"0|0|1"});
    EXPECT_EQ(tableColumns(m_db, QStringLiteral("Clientes")).last().type, QStringLiteral("Bit"));
}

TEST_F(SchemaChanges, NotNullColumnOnATableWithRowsGetsTheEmptyValue)
{
    struct Case {
        const char *type;
        const char *listed;
        const char *empty;
    };
    const Case cases[] = {
        {"Text(10)", "Text(10)", ""},  {"Long", "Long", "0"},   {"Double", "Double", "0"},
        {"Currency", "Currency", "0"}, {"YesNo", "YesNo", "0"}, {"DateTime", "DateTime", "1899-12-30 00:00:00"},
        {"Memo", "LongText", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const QString column = QStringLiteral("Novo%1").arg(++n);
        exec(QStringLiteral("ALTER TABLE Clientes ADD COLUMN %1  %2 Not Null").arg(column, QString::fromUtf8(c.type)));
        EXPECT_EQ(query(QStringLiteral("SELECT DISTINCT %1 FROM Clientes").arg(column)),
                  QStringList{QString::fromUtf8(c.empty)});
        const ColumnInfo info = tableColumns(m_db, QStringLiteral("Clientes")).last();
        EXPECT_EQ(info.name, column);
        EXPECT_EQ(info.type, QString::fromUtf8(c.listed));
        EXPECT_TRUE(info.notNull);
    }
    EXPECT_EQ(clientes(), m_rows);
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Clientes")), QStringList{"Nome(Nome)"});
    // Not Null holds for new rows.
    EXPECT_FALSE(sqliteAccepts(QStringLiteral("INSERT INTO Clientes (Cod, Filial) VALUES (9, 9)")));

    exec(QStringLiteral("ALTER TABLE Clientes ADD COLUMN Livre  Text(5)"));
    EXPECT_EQ(query(QStringLiteral("SELECT DISTINCT Livre FROM Clientes")), QStringList{"NULL"});
    EXPECT_FALSE(tableColumns(m_db, QStringLiteral("Clientes")).last().notNull);
}

TEST_F(SchemaChanges, IndexNamesBelongToTheirTable)
{
    exec({QStringLiteral("Create Table Pedidos (Cod  Long,\rNome  Text(10))"),
          QStringLiteral("CREATE INDEX Nome ON Pedidos(Nome)"),
          QStringLiteral("CREATE unique INDEX Cod ON Pedidos(Cod)")});
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Clientes")), QStringList{"Nome(Nome)"});
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Pedidos")), (QStringList{"Cod(Cod) unique", "Nome(Nome)"}));

    exec(QStringLiteral("Drop Index Nome On Pedidos"));
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Pedidos")), QStringList{"Cod(Cod) unique"});
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Clientes")), QStringList{"Nome(Nome)"});
    // The index really exists in SQLite and is used by it.
    EXPECT_EQ(
        query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Clientes'")),
        QStringList{"1"});
    exec(QStringLiteral("DROP INDEX NOME ON clientes"));
    EXPECT_TRUE(tableIndexes(m_db, QStringLiteral("Clientes")).isEmpty());
}

TEST_F(SchemaChanges, PrimaryKeyOverTwoColumnsIsCreatedDroppedAndCreatedAgain)
{
    const QString create =
        QStringLiteral("ALTER TABLE Clientes add CONSTRAINT Cod_FilialPKey PRIMARY KEY (Cod,Filial)");
    exec(create);
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Clientes")),
              (QStringList{"Cod_FilialPKey(Cod,Filial) unique primary", "Nome(Nome)"}));
    EXPECT_EQ(clientes(), m_rows);
    EXPECT_EQ(query(QStringLiteral("SELECT name, pk FROM pragma_table_info('Clientes') WHERE pk > 0 ORDER BY pk")),
              (QStringList{"Cod|1", "Filial|2"}));
    EXPECT_FALSE(sqliteAccepts(QStringLiteral("INSERT INTO Clientes (Cod, Filial) VALUES (2, 2)")));

    EXPECT_TRUE(refused(QStringLiteral("ALTER TABLE Clientes add CONSTRAINT OutraPKey PRIMARY KEY (Nome)"))
                    .contains(QStringLiteral("já tem a chave primária Cod_FilialPKey")));

    exec(QStringLiteral("Drop Index Cod_FilialPKey On Clientes"));
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Clientes")), QStringList{"Nome(Nome)"});
    EXPECT_EQ(clientes(), m_rows);
    exec(create);
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Clientes")).first(),
              QStringLiteral("Cod_FilialPKey(Cod,Filial) unique primary"));
    exec(QStringLiteral("ALTER TABLE Clientes  DROP CONSTRAINT Cod_FilialPKey"));
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Clientes")), QStringList{"Nome(Nome)"});
}

TEST_F(SchemaChanges, PrimaryKeyIsRefusedWhileRowsBreakIt)
{
    EXPECT_TRUE(refused(QStringLiteral("ALTER TABLE Clientes add CONSTRAINT CodPKey PRIMARY KEY (Cod)"))
                    .contains(QStringLiteral("valores repetidos em Cod")));
    EXPECT_TRUE(refused(QStringLiteral("ALTER TABLE Clientes add CONSTRAINT ObsPKey PRIMARY KEY (Obs)"))
                    .contains(QStringLiteral("sem valor em Obs")));
    // An Integer key would give the empty row a number of SQLite's own.
    exec({QStringLiteral("Create Table Numeros (N  Integer,\rNome  Text(10))"),
          QStringLiteral("Insert Into Numeros Values (7, 'sete')"),
          QStringLiteral("Insert Into Numeros Values (NULL, 'nada')")});
    EXPECT_TRUE(refused(QStringLiteral("ALTER TABLE Numeros add CONSTRAINT NPKey PRIMARY KEY (N)"))
                    .contains(QStringLiteral("sem valor em N")));
    EXPECT_TRUE(refused(QStringLiteral("ALTER TABLE Clientes add CONSTRAINT XPKey PRIMARY KEY (Cod,Falta)"))
                    .contains(QStringLiteral("O campo Falta não existe")));
    EXPECT_TRUE(refused(QStringLiteral("ALTER TABLE Clientes add CONSTRAINT Nome PRIMARY KEY (Cod,Filial)"))
                    .contains(QStringLiteral("Já existe um índice ou restrição Nome")));
}

class ForeignKeys : public SchemaChanges {
protected:
    void SetUp() override
    {
        SchemaChanges::SetUp();
        exec({QStringLiteral("Update Clientes Set Cod = 3 Where Nome = 'Carla'"),
              QStringLiteral("ALTER TABLE Clientes add CONSTRAINT CodPKey PRIMARY KEY (Cod)"),
              QStringLiteral("Create Table Pedidos (Numero  Long Not Null,\rCodCliente  Long)"),
              QStringLiteral("Insert Into Pedidos (Numero, CodCliente) Values (10, 1)  "),
              QStringLiteral("Insert Into Pedidos (Numero, CodCliente) Values (11, 3)  "),
              QStringLiteral("Insert Into Pedidos (Numero, CodCliente) Values (12, NULL)  ")});
    }
    const QString m_addKey = QStringLiteral(" Alter Table Pedidos Add CONSTRAINT PedidosClientesCodCliente FOREIGN KEY "
                                            "(CodCliente) REFERENCES Clientes(Cod)");
};

TEST_F(ForeignKeys, ForeignKeyIsEnforcedOnceAddedAndGoneOnceDropped)
{
    exec(m_addKey);
    const QList<ForeignKeyInfo> keys = tableForeignKeys(m_db, QStringLiteral("Pedidos"));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].name, QStringLiteral("PedidosClientesCodCliente"));
    EXPECT_EQ(keys[0].columns, QStringList{"CodCliente"});
    EXPECT_EQ(keys[0].referencedTable, QStringLiteral("Clientes"));
    EXPECT_EQ(keys[0].referencedColumns, QStringList{"Cod"});
    EXPECT_EQ(query(QStringLiteral("SELECT Numero, CodCliente FROM Pedidos ORDER BY Numero")),
              (QStringList{"10|1", "11|3", "12|NULL"}));

    EXPECT_FALSE(sqliteAccepts(QStringLiteral("INSERT INTO Pedidos VALUES (13, 99)")));
    EXPECT_FALSE(sqliteAccepts(QStringLiteral("DELETE FROM Clientes WHERE Cod = 1")));

    // The referenced key and the referenced table cannot go while it stands.
    EXPECT_TRUE(refused(QStringLiteral("ALTER TABLE Clientes  DROP CONSTRAINT CodPKey"))
                    .contains(QStringLiteral("usada pela chave estrangeira PedidosClientesCodCliente")));
    EXPECT_TRUE(refused(QStringLiteral("Drop Index CodPKey On Clientes")).contains(QStringLiteral("usada")));
    EXPECT_TRUE(refused(QStringLiteral("Drop Table Clientes")).contains(QStringLiteral("é referenciada")));
    EXPECT_TRUE(refused(QStringLiteral("ALTER TABLE Pedidos DROP COLUMN CodCliente"))
                    .contains(QStringLiteral("faz parte da chave estrangeira")));

    exec(QStringLiteral("ALTER TABLE Pedidos  DROP CONSTRAINT PedidosClientesCodCliente"));
    EXPECT_TRUE(tableForeignKeys(m_db, QStringLiteral("Pedidos")).isEmpty());
    EXPECT_TRUE(sqliteAccepts(QStringLiteral("INSERT INTO Pedidos VALUES (13, 99)")));
    exec(QStringLiteral("Drop Table Clientes"));
    EXPECT_EQ(userTables(m_db), QStringList{"Pedidos"});
}

TEST_F(ForeignKeys, ForeignKeyIsRefusedWhileRowsOrKeysBreakIt)
{
    exec(QStringLiteral("Insert Into Pedidos (Numero, CodCliente) Values (13, 99)  "));
    EXPECT_TRUE(refused(m_addKey).contains(QStringLiteral("Há registros da tabela Pedidos sem correspondente na tabela "
                                                          "Clientes")));
    exec(QStringLiteral("Update Pedidos Set CodCliente = 2 Where Numero = 13"));
    EXPECT_TRUE(refused(QStringLiteral(" Alter Table Pedidos Add CONSTRAINT F FOREIGN KEY (CodCliente) REFERENCES "
                                       "Clientes(Filial)"))
                    .contains(QStringLiteral("não é chave primária nem índice único")));
    EXPECT_TRUE(
        refused(QStringLiteral(" Alter Table Pedidos Add CONSTRAINT F FOREIGN KEY (CodCliente) REFERENCES "
                               "Fornecedores(Cod)"))
            .contains(QStringLiteral("A tabela Fornecedores, referenciada pela chave estrangeira F, não existe")));
    exec(m_addKey);
    EXPECT_TRUE(refused(m_addKey).contains(QStringLiteral("Já existe")));
}

// Writing a table anew must not run the ON DELETE actions of the tables
// that refer to it, nor lose its triggers and the views over it.
TEST_F(ForeignKeys, RebuildKeepsReferringRowsTriggersAndViews)
{
    exec({QStringLiteral("Create Table Log (Texto  Text(40))"),
          QStringLiteral("CREATE TRIGGER ClientesNovos AFTER INSERT ON Clientes BEGIN "
                         "INSERT INTO Log VALUES ('novo ' || NEW.Cod); END"),
          QStringLiteral("CREATE VIEW CodigosClientes AS SELECT Cod FROM Clientes"),
          QStringLiteral(" Alter Table Pedidos Add CONSTRAINT PedidosClientes FOREIGN KEY (CodCliente) REFERENCES "
                         "Clientes(Cod) ON DELETE CASCADE"),
          QStringLiteral("ALTER TABLE Clientes ADD COLUMN Ativo  Long Not Null"),
          QStringLiteral("ALTER TABLE Clientes DROP COLUMN Obs"), QStringLiteral("Drop Index Nome On Clientes"),
          QStringLiteral("ALTER TABLE Clientes DROP COLUMN Nome")});
    EXPECT_EQ(query(QStringLiteral("SELECT Numero, CodCliente FROM Pedidos ORDER BY Numero")),
              (QStringList{"10|1", "11|3", "12|NULL"}));
    EXPECT_EQ(query(QStringLiteral("PRAGMA foreign_keys")), QStringList{"1"});
    exec(QStringLiteral("Insert Into Clientes (Cod, Filial, Ativo) Values (4, 1, 1)  "));
    EXPECT_EQ(query(QStringLiteral("SELECT Texto FROM Log")), QStringList{"novo 4"});
    exec(QStringLiteral("Delete From Clientes Where Cod = 1"));
    EXPECT_EQ(query(QStringLiteral("SELECT Numero FROM Pedidos ORDER BY Numero")), (QStringList{"11", "12"}));
    EXPECT_EQ(query(QStringLiteral("SELECT Cod FROM CodigosClientes ORDER BY Cod")), (QStringList{"2", "3", "4"}));
}

TEST_F(SchemaChanges, RefusalsLeaveTheDatabaseAsItWas)
{
    exec({QStringLiteral("ALTER TABLE Clientes add CONSTRAINT Cod_FilialPKey PRIMARY KEY (Cod,Filial)"),
          QStringLiteral("CREATE INDEX Dupla ON Clientes(Obs, Cod)")});
    struct Case {
        const char *statement;
        const char *message;
    };
    const Case cases[] = {
        {"ALTER TABLE Clientes DROP COLUMN Filial",
         "O campo Filial faz parte da chave primária Cod_FilialPKey da tabela Clientes e não pode ser excluído."},
        {"ALTER TABLE Clientes DROP COLUMN Nome", "O campo Nome faz parte do índice Nome da tabela Clientes"},
        {"ALTER TABLE Clientes DROP COLUMN Obs", "O campo Obs faz parte do índice Dupla"},
        {"ALTER TABLE Clientes DROP COLUMN Falta", "O campo Falta não existe na tabela Clientes."},
        {"ALTER TABLE Faltante DROP COLUMN Nome", "A tabela Faltante não existe."},
        {"ALTER TABLE Clientes ADD COLUMN nome  Text(10)", "O campo nome já existe na tabela Clientes."},
        {"ALTER TABLE Clientes ADD COLUMN Outro  Text(10) Not Null, X", "near"},
        {"CREATE INDEX Nome ON Clientes(Obs)", "Já existe um índice ou restrição Nome na tabela Clientes."},
        {"CREATE INDEX Cod_FilialPKey ON Clientes(Obs)", "Já existe um índice ou restrição Cod_FilialPKey"},
        {"CREATE unique INDEX Cod ON Clientes(Cod)", "A tabela Clientes tem valores repetidos em Cod"},
        {"CREATE INDEX Obs ON Clientes(Falta)", "O campo Falta não existe na tabela Clientes."},
        {"DROP INDEX Falta ON Clientes", "O índice Falta não existe na tabela Clientes."},
        {"ALTER TABLE Clientes  DROP CONSTRAINT Falta", "A restrição Falta não existe na tabela Clientes."},
        {"ALTER TABLE Clientes  DROP CONSTRAINT Nome", "A restrição Nome não existe na tabela Clientes."},
        {"Drop Table Faltante", "A tabela Faltante não existe."},
        {"Create Table Clientes (Cod  Long)", "already exists"},
        {"Create Table Vazia ()", "syntax error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_TRUE(refused(QString::fromUtf8(c.statement)).contains(QString::fromUtf8(c.message)))
            << refused(QString::fromUtf8(c.statement)).toStdString();
    }
}

TEST_F(SchemaChanges, UniqueConstraintsAndIndexesDropByName)
{
    exec({QStringLiteral("ALTER TABLE Clientes add CONSTRAINT NomeUnico UNIQUE (Nome)"),
          QStringLiteral("CREATE unique INDEX CodFilial ON Clientes(Cod, Filial)")});
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Clientes")),
              (QStringList{"CodFilial(Cod,Filial) unique", "Nome(Nome)", "NomeUnico(Nome) unique"}));
    exec({QStringLiteral("ALTER TABLE Clientes  DROP CONSTRAINT NomeUnico"),
          QStringLiteral("ALTER TABLE Clientes  DROP CONSTRAINT CodFilial")});
    EXPECT_EQ(indexSummary(m_db, QStringLiteral("Clientes")), QStringList{"Nome(Nome)"});
}

// The engine changes a column's type by copying it into a text column,
// dropping it, adding it again with the new type and copying back.
TEST_F(SchemaChanges, RetypeThroughTheTemporaryColumnKeepsTheValues)
{
    exec({QStringLiteral("Create Table Precos (Cod  Long Not Null,\rValor  Text(10))"),
          QStringLiteral("Insert Into Precos (Cod, Valor) Values (1, '12')  "),
          QStringLiteral("Insert Into Precos (Cod, Valor) Values (2, '3.5')  "),
          QStringLiteral("Insert Into Precos (Cod, Valor) Values (3, NULL)  "),
          QStringLiteral("ALTER TABLE Precos ADD COLUMN TmpNewField Text(255)"),
          QStringLiteral("Update Precos Set TmpNewField = Valor"),
          QStringLiteral("ALTER TABLE Precos DROP COLUMN Valor"),
          QStringLiteral("ALTER TABLE Precos ADD COLUMN Valor  Double"),
          QStringLiteral("Update Precos Set Valor = TmpNewField"),
          QStringLiteral("ALTER TABLE Precos DROP COLUMN TmpNewField")});
    EXPECT_EQ(query(QStringLiteral("SELECT Cod, Valor, typeof(Valor) FROM Precos ORDER BY Cod")),
              (QStringList{"1|12|real", "2|3.5|real", "3|NULL|null"}));
    QStringList columns;
    for (const ColumnInfo &c : tableColumns(m_db, QStringLiteral("Precos")))
        columns << c.name + QLatin1Char(' ') + c.type;
    EXPECT_EQ(columns, (QStringList{"Cod Long", "Valor Double"}));
}

TEST_F(SchemaChanges, RebuildKeepsTheAutomaticNumbering)
{
    // Numbers once given by an automatic key are never given again, also
    // after the table was rebuilt for a key of its own.
    exec({QStringLiteral("CREATE TABLE Notas (Num INTEGER PRIMARY KEY AUTOINCREMENT, Serie Long Not Null)"),
          QStringLiteral("Insert Into Notas (Serie) Values (1)"),
          QStringLiteral("Insert Into Notas (Serie) Values (2)"),
          QStringLiteral("Insert Into Notas (Serie) Values (3)"), QStringLiteral("Delete From Notas Where Num = 3"),
          QStringLiteral("CREATE unique INDEX Serie ON Notas(Serie)"),
          QStringLiteral("ALTER TABLE Notas ADD COLUMN Obs  Text(10) Not Null"),
          QStringLiteral("Insert Into Notas (Serie, Obs) Values (4, 'x')")});
    EXPECT_EQ(query(QStringLiteral("SELECT Num, Serie FROM Notas ORDER BY Num")), (QStringList{"1|1", "2|2", "4|4"}));
}

TEST_F(SchemaChanges, CounterColumnsNumberTheirRowsAsAccessDoes)
{
    // Created with the table, Not Null as the engine writes a key column:
    // rows inserted without a number get the next one.
    exec({QStringLiteral("Create Table Pedidos (Num  Counter Not Null,\rObs  Text(10))"),
          QStringLiteral("Insert Into Pedidos (Obs) Values ('a')"),
          QStringLiteral("Insert Into Pedidos (Obs) Values ('b')"),
          QStringLiteral("Insert Into Pedidos (Num, Obs) Values (10, 'c')"),
          QStringLiteral("Insert Into Pedidos (Obs) Values ('d')")});
    EXPECT_EQ(query(QStringLiteral("SELECT Num, Obs FROM Pedidos ORDER BY Num")),
              (QStringList{"1|a", "2|b", "10|c", "11|d"}));

    // Added to a table with rows: they are numbered in the order stored.
    exec({QStringLiteral("ALTER TABLE Clientes ADD COLUMN Seq  AutoIncrement Not Null"),
          QStringLiteral("Insert Into Clientes (Cod, Filial, Nome) Values (3, 1, 'Davi')")});
    EXPECT_EQ(query(QStringLiteral("SELECT Seq, Nome FROM Clientes ORDER BY Seq")),
              (QStringList{"1|Ana", "2|Bruno", "3|Carla", "4|Davi"}));

    // The numbering survives a rebuild for a key and the drop of another column.
    exec({QStringLiteral("ALTER TABLE Pedidos add CONSTRAINT PedidosPK PRIMARY KEY (Num)"),
          QStringLiteral("ALTER TABLE Pedidos DROP COLUMN Obs"),
          QStringLiteral("Insert Into Pedidos (Num) Values (NULL)")});
    EXPECT_EQ(query(QStringLiteral("SELECT max(Num) FROM Pedidos")), QStringList{"12"});

    // The counter itself can be dropped; the table then takes rows as before.
    exec({QStringLiteral("ALTER TABLE Clientes DROP COLUMN Seq"),
          QStringLiteral("Insert Into Clientes (Cod, Filial, Nome) Values (4, 1, 'Eva')")});
    EXPECT_EQ(
        query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'Clientes'")),
        QStringList{"0"});
}

TEST_F(SchemaChanges, NoRebuildInsideATransaction)
{
    exec(QStringLiteral("BEGIN"));
    EXPECT_TRUE(refused(QStringLiteral("ALTER TABLE Clientes add CONSTRAINT Cod_FilialPKey PRIMARY KEY (Cod,Filial)"))
                    .contains(QStringLiteral("dentro de uma transação")));
    exec(QStringLiteral("ROLLBACK"));
}

} // namespace
