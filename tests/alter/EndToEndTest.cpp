// A catalogue with every action code run against a target database with rows:
// the schema and data the run leaves, and what it writes back to each row.

#include "AlterFixture.h"

namespace orvo::test {
namespace {

// Uses the fixture unchanged; this test drives the workspace through openWorkspace() and runAll()
// instead of the command line.
class EndToEnd : public AlterTest {};

TEST_F(EndToEnd, EveryActionAppliedAndRecorded)
{
    // Clientes starts with two rows and the columns the catalogue alters. Antiga has a primary key
    // and one row, and Pedidos holds a foreign key to it, so the catalogue drops that key before
    // it drops Antiga.
    const QString target = makeTarget(
        QStringLiteral("empresa.db"),
        {
            QStringLiteral("Create Table Clientes (Cod  Long Not Null, Nome  Text(40), Idade  Text(10), "
                           "Apelido  Text(20), Obs  Text(20))"),
            QStringLiteral("Insert Into Clientes Values (1, 'Ana', '30', 'a', 'x')"),
            QStringLiteral("Insert Into Clientes Values (2, 'Bia', '41', 'b', 'y')"),
            QStringLiteral("Create Table Antiga (Cod  Long Not Null, Constraint AntigaPK Primary Key (Cod))"),
            QStringLiteral("Insert Into Antiga Values (7)"),
            QStringLiteral("Create Table Pedidos (Num  Long, CodCliente  Long, CodAntiga  Long)"),
            QStringLiteral("ALTER TABLE Pedidos add CONSTRAINT PedidosAntigaCodAntiga FOREIGN KEY (CodAntiga) "
                           "REFERENCES Antiga(Cod)"),
            QStringLiteral("Insert Into Pedidos Values (100, 1, 7)"),
            QStringLiteral("Insert Into Pedidos Values (101, 2, Null)"),
        },
        QStringLiteral("Empresa"));

    // codTabela counts from 1 into the table list passed to makeCatalogue: 1 Clientes, 2 Pedidos,
    // 3 Antiga, 4 Produtos, 5 Vazia. Rows run by prioridade, and equal priorities keep list order.
    // Rows without codAcao add or define a column, and tipo 2, 3 and 4 come out as Text, Long and
    // Double in the statements expected below.
    const QList<Row> catalogueRows = {
        /* 0*/ {.codTabela = 4, .alteracao = "Produtos", .codAcao = 1, .prioridade = 10},
        /* 1*/ {.codTabela = 4, .alteracao = "Cod", .tipo = 3, .chave = true, .prioridade = 20},
        /* 2*/ {.codTabela = 4, .alteracao = "Filial", .tipo = 3, .chave = true, .prioridade = 20},
        /* 3*/ {.codTabela = 4, .alteracao = "Nome", .tipo = 2, .tamanho = 40, .requerido = true, .prioridade = 20},
        /* 4*/ {.codTabela = 4, .alteracao = "Preco", .tipo = 4, .prioridade = 20},
        /* 5*/ {.codTabela = 4, .alteracao = "Estoque", .tipo = 3, .indexado = true, .prioridade = 20},
        /* 6*/ {.codTabela = 5, .alteracao = "Vazia", .codAcao = 1, .prioridade = 25},
        /* 7*/ {.codTabela = 1, .alteracao = "Email", .tipo = 2, .tamanho = 60, .indexado = true, .prioridade = 30},
        /* 8*/ {.codTabela = 1, .alteracao = "Nome", .codAcao = 11, .prioridade = 31},
        /* 9*/ {.codTabela = 1, .alteracao = "Apelido", .codAcao = 14, .prioridade = 32},
        /*10*/ {.codTabela = 1, .alteracao = "Cod", .codAcao = 11, .tipo = 3, .chave = true, .prioridade = 33},
        /*11*/ {.codTabela = 2, .alteracao = "Clientes.Cod/CodCliente", .codAcao = 10, .prioridade = 34},
        /*12*/ {.codTabela = 1, .alteracao = "Idade", .codAcao = 4, .tipo = 3, .prioridade = 40},
        /*13*/
        {.codTabela = 1, .alteracao = "Obs/Observacao", .codAcao = 8, .tipo = 2, .tamanho = 20, .prioridade = 41},
        /*14*/ {.codTabela = 1, .alteracao = "Apelido", .codAcao = 7, .prioridade = 42},
        /*15*/ {.codTabela = 2, .alteracao = "PedidosAntigaCodAntiga", .codAcao = 15, .prioridade = 50},
        /*16*/ {.codTabela = 3, .alteracao = "Antiga", .codAcao = 2, .prioridade = 51},
        /*17*/ {.codTabela = 1, .codAcao = 12, .prioridade = 60, .script = "(Cod, Nome) [10, 'Carla'] [11, 'Davi']"},
        /*18*/
        {.codTabela = 1,
         .codAcao = 5,
         .prioridade = 61,
         .script = "Update Clientes Set Nome = 'Ana Maria' Where Cod = 1"},
        /*19*/ {.codTabela = 1, .alteracao = "Fantasma", .codAcao = 11, .prioridade = 70},
        /*20*/ {.codTabela = 1, .alteracao = "Nada", .codAcao = 3, .prioridade = 71},
    };
    // indice[i] is the catalogue key of catalogueRows[i]; outcome() uses it to read back what the
    // run wrote to that row.
    const QList<int> indice =
        makeCatalogue({QStringLiteral("Clientes"), QStringLiteral("Pedidos"), QStringLiteral("Antiga"),
                       QStringLiteral("Produtos"), QStringLiteral("Vazia")},
                      catalogueRows);
    // Opens the workspace before the run, so runAll() works on the catalogue and the Empresa
    // target set up above.
    openWorkspace();
    runAll();

    // The statements, error lines and outcome of each row.
    const QString cr = QStringLiteral("\r");
    // The message the engine gives when a statement drops an index the table does not have.
    const auto semIndice = [](const char *index) {
        return QStringLiteral("O índice %1 não existe na tabela Clientes.\r").arg(QLatin1String(index));
    };
    // One expected outcome: the row's position in catalogueRows, the Sql and Erro texts the run
    // wrote, and its Alterado flag.
    struct Expected {
        int row;
        QString sql;
        QString erro;
        bool alterado;
    };
    // The type change and the rename first drop an index named after the column. Neither Idade nor
    // Obs has one, so those drops fail without failing the row.
    const QString dropIdade = QStringLiteral("Drop Index Idade On Clientes");
    const QString dropObs = QStringLiteral("Drop Index Obs On Clientes");
    // Row 2 finds Produtos already keyed by row 1, so it drops Cod_FilialPKey and adds it again;
    // the key name joins every key column with an underscore. Row 11 builds
    // PedidosClientesCodCliente from its table, the referenced table and the column after the
    // slash. Row 12 turns Idade into Long in steps: copy into TmpNewField Text(255), try twice to
    // drop the index, drop and re-add the column, copy back, drop the copy.
    const QList<Expected> expected = {
        {0,
         "Create Table Produtos (Cod  Long Not Null,\rFilial  Long Not Null,\rNome  Text(40) Not Null,\r"
         "Preco  Double,\rEstoque  Long)\r",
         "", true},
        {1, "ALTER TABLE Produtos add CONSTRAINT Cod_FilialPKey PRIMARY KEY (Cod,Filial)\r", "", true},
        {2,
         "DROP INDEX Cod_FilialPKey ON Produtos\r"
         "ALTER TABLE Produtos add CONSTRAINT Cod_FilialPKey PRIMARY KEY (Cod,Filial)\r",
         "", true},
        // Plain columns of the created table: marked done, never run.
        {3, "", "", true},
        {4, "", "", true},
        {5, "CREATE INDEX Estoque ON Produtos(Estoque)\r", "", true},
        // No column rows: the CREATE fails, nothing is marked, the run goes on.
        {6, "Create Table Vazia ()\r", "Erro Executando Consulta Create Table Vazia ()\rnear \")\": syntax error\r",
         false},
        {7, "ALTER TABLE Clientes ADD COLUMN Email  Text(60)\rCREATE INDEX Email ON Clientes(Email)\r", "", true},
        {8, "CREATE INDEX Nome ON Clientes(Nome)\r", "", true},
        {9, "CREATE unique INDEX Apelido ON Clientes(Apelido)\r", "", true},
        {10, "ALTER TABLE Clientes add CONSTRAINT CodPKey PRIMARY KEY (Cod)\r", "", true},
        {11,
         " Alter Table Pedidos Add CONSTRAINT PedidosClientesCodCliente FOREIGN KEY (CodCliente) "
         "REFERENCES Clientes(Cod)\r",
         "", true},
        {12,
         "ALTER TABLE Clientes ADD COLUMN TmpNewField Text(255)\r"
         "Update Clientes Set TmpNewField = Idade\r"
             + dropIdade + cr + dropIdade + cr
             + "ALTER TABLE Clientes DROP COLUMN Idade\r"
               "ALTER TABLE Clientes ADD COLUMN Idade  Long\r"
               "Update Clientes Set Idade = TmpNewField\r"
               "ALTER TABLE Clientes DROP COLUMN TmpNewField\r",
         "Erro Executando Consulta " + dropIdade + cr + semIndice("Idade") + "Erro Executando Consulta " + dropIdade
             + cr + semIndice("Idade"),
         true},
        {13,
         "ALTER TABLE Clientes ADD COLUMN TmpNewField Text(255)\r"
         "Update Clientes Set TmpNewField = Obs\r"
             + dropObs + cr
             + "ALTER TABLE Clientes DROP COLUMN Obs\r"
               "ALTER TABLE Clientes ADD COLUMN Observacao  Text(20)\r"
               "Update Clientes Set Observacao = TmpNewField\r"
               "ALTER TABLE Clientes DROP COLUMN TmpNewField\r",
         "Erro Executando Consulta " + dropObs + cr + semIndice("Obs"), true},
        {14, "Drop Index Apelido On Clientes\rALTER TABLE Clientes DROP COLUMN Apelido\r", "", true},
        {15, "ALTER TABLE Pedidos  DROP CONSTRAINT PedidosAntigaCodAntiga\r", "", true},
        {16, "Drop Table Antiga\r", "", true},
        // Inserts are not logged in Sql.
        {17, "", "", true},
        {18, "Update Clientes Set Nome = 'Ana Maria' Where Cod = 1\r", "", true},
        {19, "CREATE INDEX Fantasma ON Clientes(Fantasma)\r",
         "Campo Não existe para criar indice Fantasma\r"
         "Erro Executando Consulta CREATE INDEX Fantasma ON Clientes(Fantasma)\r"
         "O campo Fantasma não existe na tabela Clientes.\r",
         false},
        {20, "", "Ação 3 não é executada pela atualização; nada foi feito\r", false},
    };
    // Every failure in the loop is tagged with the row position and its alteracao name, because
    // Cod, Nome and Apelido each appear on two rows.
    for (const Expected &e : expected) {
        SCOPED_TRACE(testing::Message() << "row " << e.row << " " << catalogueRows[e.row].alteracao.toStdString());
        const Outcome o = outcome(indice[e.row]);
        EXPECT_EQ(o.sql, e.sql);
        EXPECT_EQ(o.erro, e.erro);
        EXPECT_EQ(o.alterado, e.alterado);
    }

    // The schema and the data, as SQLite keeps them.
    EXPECT_EQ(columns(target, QStringLiteral("Produtos")),
              QStringList({"Cod Long notnull pk1", "Filial Long notnull pk2", "Nome Text(40) notnull", "Preco Double",
                           "Estoque Long"}));
    // Apelido is gone, and Idade and Observacao come last: both were dropped and added again after
    // row 7 had appended Email. Cod is the key added by row 10.
    EXPECT_EQ(
        columns(target, QStringLiteral("Clientes")),
        QStringList({"Cod Long notnull pk1", "Nome Text(40)", "Email Text(60)", "Idade Long", "Observacao Text(20)"}));
    // Row 18 renamed customer 1. Customers 10 and 11 come from row 17's insert, which gives only
    // Cod and Nome. The old texts '30' and '41' read back as integers after Idade became Long.
    EXPECT_EQ(rows(target,
                   QStringLiteral("Select Cod, Nome, Email, Idade, typeof(Idade), Observacao From Clientes "
                                  "Order By Cod")),
              QStringList({"1|Ana Maria||30|integer|x", "2|Bia||41|integer|y", "10|Carla|||null|", "11|Davi|||null|"}));
    // Indexes without sql are left out. Apelido's index went with its column, and Fantasma's was
    // never made. The stored names carry the table prefix.
    EXPECT_EQ(rows(target,
                   QStringLiteral("Select name From sqlite_master Where type = 'index' And sql Is Not Null "
                                  "Order By name")),
              QStringList({"Clientes.Email", "Clientes.Nome", "Produtos.Estoque"}));
    // The composite key added by ALTER TABLE appears, under its own name, in the definition SQLite
    // stores for Produtos.
    EXPECT_EQ(rows(target,
                   QStringLiteral("Select count(*) From sqlite_master Where name = 'Produtos' And instr(sql, "
                                  "'CONSTRAINT \"Cod_FilialPKey\" PRIMARY KEY (\"Cod\", \"Filial\")') > 0")),
              QStringList({"1"}));
    // Only the key added by row 11 remains; row 15 dropped the one to Antiga.
    EXPECT_EQ(
        rows(target, QStringLiteral("Select \"table\", \"from\", \"to\" From pragma_foreign_key_list('Pedidos')")),
        QStringList({"Clientes|CodCliente|Cod"}));
    // Antiga was dropped and Vazia never created; the two Orvo tables are present as well.
    EXPECT_EQ(rows(target, QStringLiteral("Select name From sqlite_master Where type = 'table' Order By name")),
              QStringList({"Clientes", "OrvoDataBaseHistory", "OrvoDataBaseUpdate", "Pedidos", "Produtos"}));
    // Pedidos keeps its rows through the loss of its key to Antiga and of Antiga itself.
    EXPECT_EQ(rows(target, QStringLiteral("Select Num, CodCliente From Pedidos Order By Num")),
              QStringList({"100|1", "101|2"}));

    // One log row, and the closing message.
    EXPECT_EQ(rows(target, QStringLiteral("Select LastUpdate From OrvoDataBaseUpdate")),
              QStringList({"2024-05-10 00:00:00"}));
    // Three alterations failed: not the message of success.
    EXPECT_EQ(dialogs.texts(),
              QStringList({"A atualização terminou com falhas: 3 alterações falharam em 1 empresa. "
                           "Veja os erros de cada alteração."}));
}

} // namespace
} // namespace orvo::test
