// The action handlers on their edge cases: what each row records and what the
// target database keeps. Each test runs one catalogue; the run goes on past
// every failure.

#include "AlterFixture.h"

namespace orvo::test {
namespace {

class Actions : public AlterTest {
protected:
    struct Case {
        Row row;
        QString sql;
        QString erro;
        bool alterado;
    };
    // Runs the rows of the cases in order (priority = position) on the open
    // alias "Empresa" and checks what each row records.
    void runCases(const QStringList &tables, QList<Case> cases)
    {
        QList<Row> rowList;
        for (int i = 0; i < cases.size(); ++i) {
            cases[i].row.prioridade = i + 1;
            rowList << cases[i].row;
        }
        const QList<int> indice = makeCatalogue(tables, rowList);
        openWorkspace();
        runAll();
        for (int i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << " " << cases[i].row.alteracao.toStdString());
            const Outcome o = outcome(indice[i]);
            EXPECT_EQ(o.sql, cases[i].sql);
            EXPECT_EQ(o.erro, cases[i].erro);
            EXPECT_EQ(o.alterado, cases[i].alterado);
        }
    }
};

TEST_F(Actions, LookUpsAndFailuresOfSingleActions)
{
    const QString target = makeTarget(QStringLiteral("empresa.db"),
                                      {QStringLiteral("Create Table Clientes (Cod  Long, Nome  Text(40))"),
                                       QStringLiteral("Insert Into Clientes Values (1, 'Ana')"),
                                       QStringLiteral("CREATE INDEX Nome ON Clientes(Nome)")},
                                      QStringLiteral("Empresa"));
    // The catalogue writes the table in other capitals than the target.
    runCases(
        {QStringLiteral("clientes"), QStringLiteral("Inexistente")},
        {
            // An existing column (other capitals) that is indexed: the index
            // is dropped and made again, the column is not added.
            {{.alteracao = "NOME", .tamanho = 40, .indexado = true},
             "DROP INDEX NOME ON clientes\rCREATE INDEX NOME ON clientes(NOME)\r",
             "",
             true},
            {{.alteracao = "Cod", .tipo = 3}, "", "", true},
            {{.alteracao = "Xyz", .codAcao = 7}, "", "Campo Não encontrado \"Xyz\" na tabela clientes\r", false},
            {{.alteracao = "Nenhuma", .codAcao = 2}, "", "Tabela Não Existe Nenhuma\r", false},
            {{.alteracao = "Clientes", .codAcao = 1}, "", "Tabela Existente Clientes", false},
            {{.alteracao = "Xyz", .codAcao = 4, .tipo = 3}, "", "Campo Não encontradoXyz\r", false},
            {{.alteracao = "Xyz/Abc", .codAcao = 8}, "", "Campo não encontrado Xyz\r", false},
            // The new column exists and there is no TmpNewField: the copy
            // fails and the old column stays. Each error line is followed
            // by the database's own reason.
            {{.alteracao = "Nome/Cod", .codAcao = 8, .tipo = 3},
             "Update clientes Set TmpNewField = Nome\r",
             "Erro Executando Consulta Update clientes Set TmpNewField = Nome\rno such column: TmpNewField\r",
             false},
            {{.alteracao = "NaoExiste", .codAcao = 15},
             "ALTER TABLE clientes  DROP CONSTRAINT NaoExiste\r",
             "Erro Executando Consulta ALTER TABLE clientes  DROP CONSTRAINT NaoExiste\r"
             "A restrição NaoExiste não existe na tabela Clientes.\r",
             false},
            // A table code the catalogue does not know names no table: the
            // column of the table looked up before is left alone.
            {{.codTabela = 9, .alteracao = "Nome", .codAcao = 7}, "", "Tabela Não Encontrada \r", false},
            // A table missing from the target has no columns or indexes: the
            // statements fail and are recorded, the run goes on.
            {{.codTabela = 2, .alteracao = "Campo", .tamanho = 10},
             "ALTER TABLE Inexistente ADD COLUMN Campo  Text(10)\r",
             "Erro Executando Consulta ALTER TABLE Inexistente ADD COLUMN Campo  Text(10)\rA tabela Inexistente não "
             "existe.\r",
             false},
            {{.codTabela = 2, .alteracao = "Campo", .codAcao = 11},
             "CREATE INDEX Campo ON Inexistente(Campo)\r",
             "Campo Não existe para criar indice Campo\r"
             "Erro Executando Consulta CREATE INDEX Campo ON Inexistente(Campo)\rA tabela Inexistente não existe.\r",
             false},
            // A type code TipoDados does not hold: nothing is executed.
            {{.alteracao = "Novo", .tipo = 99, .tamanho = 10},
             "",
             "Tipo de dados 99 não encontrado na tabela TipoDados para o campo Novo\r",
             false},
            {{.alteracao = "Ultimo", .tamanho = 5}, "ALTER TABLE clientes ADD COLUMN Ultimo  Text(5)\r", "", true},
        });
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")),
              QStringList({"Cod Long", "Nome Text(40)", "Ultimo Text(5)"}));
    EXPECT_EQ(rows(target, QStringLiteral("Select Cod, Nome From Clientes")), QStringList({"1|Ana"}));
}

// The catalogue spells the table and a column with other capitals of
// accented letters than the target: both are found, as Access finds them.
TEST_F(Actions, AccentedNamesInOtherCapitals)
{
    const QString target = makeTarget(QStringLiteral("empresa.db"),
                                      {QStringLiteral("Create Table Produção (Cod  Long, Descrição  Text(10))"),
                                       QStringLiteral("Insert Into Produção Values (1, 'Pão')")},
                                      QStringLiteral("Empresa"));
    runCases(
        {QStringLiteral("PRODUÇÃO")},
        {
            {{.alteracao = "DESCRIÇÃO", .tamanho = 10}, "", "", true},
            {{.alteracao = "Situação", .tamanho = 5}, "ALTER TABLE PRODUÇÃO ADD COLUMN Situação  Text(5)\r", "", true},
            {{.alteracao = "SITUAÇÃO", .codAcao = 11}, "CREATE INDEX SITUAÇÃO ON PRODUÇÃO(SITUAÇÃO)\r", "", true},
        });
    EXPECT_EQ(columns(target, QStringLiteral("Produção")),
              QStringList({"Cod Long", "Descrição Text(10)", "Situação Text(5)"}));
    EXPECT_EQ(rows(target, QStringLiteral("Select Cod, Descrição From Produção")), QStringList({"1|Pão"}));
}

TEST_F(Actions, CreateTableMarksOnlyWhatItCreated)
{
    const QString target = makeTarget(QStringLiteral("empresa.db"),
                                      {QStringLiteral("Insert Into OrvoDataBaseUpdate Values ('2024-05-05T00:00:00')")},
                                      QStringLiteral("Empresa"));
    const QString antiga = QStringLiteral("2024-05-01T00:00:00");
    runCases(
        {QStringLiteral("Dupla"), QStringLiteral("Tipada"), QStringLiteral("Nova")},
        {
            // The CREATE fails: its columns are not marked done and fail on
            // their own.
            {{.codTabela = 1, .alteracao = "Dupla", .codAcao = 1},
             "Create Table Dupla (Cod  Integer,\rCod  Integer)\r",
             "Erro Executando Consulta Create Table Dupla (Cod  Integer,\rCod  Integer)\rduplicate column name: Cod\r",
             false},
            // A column of unknown type: the table is not created.
            {{.codTabela = 2, .alteracao = "Tipada", .codAcao = 1},
             "",
             "Tipo de dados 42 não encontrado na tabela TipoDados para o campo Preco\r",
             false},
            // A column dated before the start day is no part of the table.
            {{.codTabela = 3, .alteracao = "Nova", .codAcao = 1},
             "Create Table Nova (Cod  Integer Not Null)\r",
             "",
             true},
            {{.codTabela = 1, .alteracao = "Cod", .tipo = 1},
             "ALTER TABLE Dupla ADD COLUMN Cod  Integer\r",
             "Erro Executando Consulta ALTER TABLE Dupla ADD COLUMN Cod  Integer\rA tabela Dupla não existe.\r",
             false},
            {{.codTabela = 1, .alteracao = "Cod", .tipo = 1},
             "ALTER TABLE Dupla ADD COLUMN Cod  Integer\r",
             "Erro Executando Consulta ALTER TABLE Dupla ADD COLUMN Cod  Integer\rA tabela Dupla não existe.\r",
             false},
            {{.codTabela = 2, .alteracao = "Preco", .tipo = 42},
             "",
             "Tipo de dados 42 não encontrado na tabela TipoDados para o campo Preco\r",
             false},
            {{.codTabela = 3, .alteracao = "Cod", .tipo = 1, .requerido = true}, "", "", true},
            {{.codTabela = 3, .alteracao = "Velha", .tipo = 1, .data = antiga}, "", "", false},
        });
    EXPECT_EQ(rows(target, QStringLiteral("Select name From sqlite_master Where type = 'table' Order By name")),
              QStringList({"Nova", "OrvoDataBaseHistory", "OrvoDataBaseUpdate"}));
}

TEST_F(Actions, RetypeNeverLosesValues)
{
    const QString target = makeTarget(
        QStringLiteral("empresa.db"),
        {
            // Left over by an interrupted retype: the only copy of Valor.
            QStringLiteral("Create Table Sobra (Cod  Long, TmpNewField  Text(255))"),
            QStringLiteral("Insert Into Sobra Values (1, '12.5')"),
            // Left over empty.
            QStringLiteral("Create Table Vazia (Cod  Text(5), TmpNewField  Text(255))"),
            QStringLiteral("Insert Into Vazia Values ('7', Null)"),
            // A key column with several rows.
            QStringLiteral("Create Table Chave (Cod  Text(10) Not Null, Nome  Text(10), "
                           "Constraint CodPKey Primary Key (Cod))"),
            QStringLiteral("Insert Into Chave Values ('1', 'a')"),
            QStringLiteral("Insert Into Chave Values ('2', 'b')"),
            QStringLiteral("Insert Into Chave Values ('3', 'c')"),
            // A column that cannot be dropped: a foreign key refers to it.
            QStringLiteral("Create Table Pai (Cod  Long Not Null, Constraint PaiPKey Primary Key (Cod))"),
            QStringLiteral("Insert Into Pai Values (5)"),
            QStringLiteral("Create Table Filho (Num  Long, CodPai  Long)"),
            QStringLiteral("ALTER TABLE Filho add CONSTRAINT FilhoPaiCodPai FOREIGN KEY (CodPai) REFERENCES Pai(Cod)"),
            QStringLiteral("Insert Into Filho Values (1, 5)"),
        },
        QStringLiteral("Empresa"));
    const QString dropCod = QStringLiteral("Drop Index Cod On Vazia");
    const QString dropTmp = QStringLiteral("Drop Index TmpNewField On Vazia");
    runCases(
        {QStringLiteral("Sobra"), QStringLiteral("Vazia"), QStringLiteral("Chave"), QStringLiteral("Filho")},
        {
            {{.codTabela = 1, .alteracao = "Cod", .codAcao = 4, .tipo = 2, .tamanho = 10},
             "",
             "O campo TmpNewField da tabela Sobra contém dados de uma alteração interrompida e não foi excluído; "
             "recupere os dados e exclua o campo antes de repetir a alteração\r",
             false},
            // An empty leftover is dropped and the retype proceeds.
            {{.codTabela = 2, .alteracao = "Cod", .codAcao = 4, .tipo = 3},
             dropTmp
                 + "\rALTER TABLE Vazia DROP COLUMN TmpNewField\r"
                   "ALTER TABLE Vazia ADD COLUMN TmpNewField Text(255)\r"
                   "Update Vazia Set TmpNewField = Cod\r"
                 + dropCod + "\r" + dropCod
                 + "\rALTER TABLE Vazia DROP COLUMN Cod\r"
                   "ALTER TABLE Vazia ADD COLUMN Cod  Long\r"
                   "Update Vazia Set Cod = TmpNewField\r"
                   "ALTER TABLE Vazia DROP COLUMN TmpNewField\r",
             "Erro Executando Consulta " + dropTmp
                 + "\rO índice TmpNewField não existe na tabela Vazia.\r"
                   "Erro Executando Consulta "
                 + dropCod
                 + "\rO índice Cod não existe na tabela Vazia.\r"
                   "Erro Executando Consulta "
                 + dropCod + "\rO índice Cod não existe na tabela Vazia.\r",
             true},
            // The key is made once the values are back.
            {{.codTabela = 3, .alteracao = "Cod", .codAcao = 4, .tipo = 3, .chave = true},
             "ALTER TABLE Chave ADD COLUMN TmpNewField Text(255)\r"
             "Update Chave Set TmpNewField = Cod\r"
             "Drop Index CodPKey On Chave\r"
             "Drop Index Cod On Chave\r"
             "ALTER TABLE Chave DROP COLUMN Cod\r"
             "ALTER TABLE Chave ADD COLUMN Cod  Long Not Null\r"
             "Update Chave Set Cod = TmpNewField\r"
             "ALTER TABLE Chave add CONSTRAINT CodPKey PRIMARY KEY (Cod)\r"
             "ALTER TABLE Chave DROP COLUMN TmpNewField\r",
             "Erro Executando Consulta Drop Index Cod On Chave\rO índice Cod não existe na tabela Chave.\r",
             true},
            // The drop is refused: the alteration is undone, the table is
            // as it was.
            {{.codTabela = 4, .alteracao = "CodPai", .codAcao = 4, .tipo = 2, .tamanho = 10},
             "ALTER TABLE Filho ADD COLUMN TmpNewField Text(255)\r"
             "Update Filho Set TmpNewField = CodPai\r"
             "Drop Index CodPai On Filho\r"
             "Drop Index CodPai On Filho\r"
             "ALTER TABLE Filho DROP COLUMN CodPai\r",
             "Erro Executando Consulta Drop Index CodPai On Filho\rO índice CodPai não existe na tabela Filho.\r"
             "Erro Executando Consulta Drop Index CodPai On Filho\rO índice CodPai não existe na tabela Filho.\r"
             "Erro Executando Consulta ALTER TABLE Filho DROP COLUMN CodPai\r"
             "O campo CodPai faz parte da chave estrangeira FilhoPaiCodPai da tabela Filho e não pode ser excluído.\r"
             "Erro apagando campo CodPai\r",
             false},
        });
    EXPECT_EQ(rows(target, QStringLiteral("Select Cod, TmpNewField From Sobra")), QStringList({"1|12.5"}));
    EXPECT_EQ(columns(target, QStringLiteral("Vazia")), QStringList({"Cod Long"}));
    EXPECT_EQ(rows(target, QStringLiteral("Select Cod, typeof(Cod) From Vazia")), QStringList({"7|integer"}));
    EXPECT_EQ(columns(target, QStringLiteral("Chave")), QStringList({"Nome Text(10)", "Cod Long notnull pk1"}));
    EXPECT_EQ(rows(target, QStringLiteral("Select Cod, Nome From Chave Order By Cod")),
              QStringList({"1|a", "2|b", "3|c"}));
    EXPECT_EQ(columns(target, QStringLiteral("Filho")), QStringList({"Num Long", "CodPai Long"}));
    EXPECT_EQ(rows(target, QStringLiteral("Select Num, CodPai From Filho")), QStringList({"1|5"}));
}

// A column that cannot be dropped (a foreign key uses it) keeps the index
// that was dropped before the attempt: the drop, the retype and the rename
// fail and their undoing leaves the table as it was. So does an index made
// again over an existing one when the new one is refused (a unique index
// over repeated values).
TEST_F(Actions, RefusedChangesLeaveTheTableAsItWas)
{
    const QString target = makeTarget(
        QStringLiteral("empresa.db"),
        {QStringLiteral(
             "Create Table Clientes (Cod  Long Not Null, Nome  Text(10), Constraint CodPKey Primary Key (Cod))"),
         QStringLiteral("Insert Into Clientes Values (1, 'Ana')"),
         QStringLiteral("Insert Into Clientes Values (2, 'Ana')"),
         QStringLiteral("CREATE INDEX Nome ON Clientes(Nome)"),
         QStringLiteral("Create Table Pedidos (Num  Long, CodCliente  Long)"),
         QStringLiteral("Insert Into Pedidos Values (10, 1)"),
         QStringLiteral("CREATE unique INDEX CodCliente ON Pedidos(CodCliente)"),
         QStringLiteral("Alter Table Pedidos Add CONSTRAINT PedidosClientesCodCliente FOREIGN KEY (CodCliente) "
                        "REFERENCES Clientes(Cod)")},
        QStringLiteral("Empresa"));
    const QString schema =
        QStringLiteral("Select name, sql From sqlite_master Where name <> 'OrvoDataBaseHistory' Order By name");
    const QStringList before = rows(target, schema);
    const QString drop = QStringLiteral("Drop Index CodCliente On Pedidos\r");
    const QString dropColumn = QStringLiteral("ALTER TABLE Pedidos DROP COLUMN CodCliente\r");
    const QString copy = QStringLiteral("ALTER TABLE Pedidos ADD COLUMN TmpNewField Text(255)\r"
                                        "Update Pedidos Set TmpNewField = CodCliente\r");
    const QString erro = QStringLiteral("Erro Executando Consulta ");
    const QString refused =
        QStringLiteral("O campo CodCliente faz parte da chave estrangeira PedidosClientesCodCliente "
                       "da tabela Pedidos e não pode ser excluído.\r");
    const QString noIndex = QStringLiteral("O índice CodCliente não existe na tabela Pedidos.\r");
    const QString unique = QStringLiteral("CREATE unique INDEX Nome ON Clientes(Nome)\r");
    runCases({QStringLiteral("Pedidos"), QStringLiteral("Clientes")},
             {
                 {{.alteracao = "CodCliente", .codAcao = 7}, drop + dropColumn, erro + dropColumn + refused, false},
                 {{.alteracao = "CodCliente", .codAcao = 4, .tamanho = 10},
                  copy + drop + drop + dropColumn,
                  erro + drop + noIndex + erro + dropColumn + refused + "Erro apagando campo CodCliente\r",
                  false},
                 {{.alteracao = "CodCliente/Cliente", .codAcao = 8, .tipo = 3},
                  copy + drop + dropColumn,
                  erro + dropColumn + refused,
                  false},
                 {{.codTabela = 2, .alteracao = "Nome", .codAcao = 14},
                  "DROP INDEX Nome ON Clientes\r" + unique,
                  erro + unique
                      + "A tabela Clientes tem valores repetidos em Nome; o índice único Nome não pode ser "
                        "criado.\r",
                  false},
             });
    EXPECT_EQ(rows(target, schema), before);
    EXPECT_EQ(rows(target, QStringLiteral("Select * From Pedidos")), QStringList({"10|1"}));
}

// The look at a TmpNewField left over fails (the catalogue names the table
// without the brackets its blank needs): the row says so and the run goes on.
TEST_F(Actions, UnreadableLeftoverEndsOnlyItsRow)
{
    const QString target =
        makeTarget(QStringLiteral("empresa.db"),
                   {QStringLiteral("Create Table [Itens Pedido] (Cod  Long, Qtd  Text(10), TmpNewField  Text(255))"),
                    QStringLiteral("Insert Into [Itens Pedido] Values (1, '5', Null)"),
                    QStringLiteral("Create Table Clientes (Cod  Long)")},
                   QStringLiteral("Empresa"));
    const QString count = QStringLiteral("Select Count(*) As Quantos From Itens Pedido Where TmpNewField Is Not Null");
    runCases({QStringLiteral("Itens Pedido"), QStringLiteral("Clientes")},
             {
                 {{.codTabela = 1, .alteracao = "Qtd", .codAcao = 4, .tipo = 3},
                  "",
                  "Erro Executando Consulta " + count + "\rno such table: Itens\r",
                  false},
                 {{.codTabela = 1, .alteracao = "Qtd/Quantidade", .codAcao = 8, .tipo = 3},
                  "",
                  "Erro Executando Consulta " + count + "\rno such table: Itens\r",
                  false},
                 {{.codTabela = 2, .alteracao = "Email", .tamanho = 20},
                  "ALTER TABLE Clientes ADD COLUMN Email  Text(20)\r",
                  "",
                  true},
             });
    EXPECT_EQ(rows(target, QStringLiteral("Select * From [Itens Pedido]")), QStringList({"1|5|"}));
}

// An empty TmpNewField left over goes first, as for a retype: the rename
// onto a column that exists then stops at the copy, and the values of both
// columns stay; onto a new column it proceeds.
TEST_F(Actions, RenameKeepsTheValuesOfAnExistingColumn)
{
    const QString target = makeTarget(
        QStringLiteral("empresa.db"),
        {QStringLiteral("Create Table A (Cod  Long, Nome  Text(10), NomeCompleto  Text(40), TmpNewField  Text(255))"),
         QStringLiteral("Insert Into A Values (1, 'Ana', 'Ana Maria', Null)"),
         QStringLiteral("Create Table B (Cod  Long, Nome  Text(10), TmpNewField  Text(255))"),
         QStringLiteral("Insert Into B Values (1, 'Bia', Null)")},
        QStringLiteral("Empresa"));
    const auto dropTmp = [](const QString &t) {
        return QStringLiteral("Drop Index TmpNewField On %1\rALTER TABLE %1 DROP COLUMN TmpNewField\r").arg(t);
    };
    runCases({QStringLiteral("A"), QStringLiteral("B")},
             {
                 {{.codTabela = 1, .alteracao = "Nome/NomeCompleto", .codAcao = 8, .tamanho = 40},
                  dropTmp("A") + "Update A Set TmpNewField = Nome\r",
                  "Erro Executando Consulta Drop Index TmpNewField On A\rO índice TmpNewField não existe na tabela A.\r"
                  "Erro Executando Consulta Update A Set TmpNewField = Nome\rno such column: TmpNewField\r",
                  false},
                 {{.codTabela = 2, .alteracao = "Nome/Apelido", .codAcao = 8, .tamanho = 10},
                  dropTmp("B")
                      + "ALTER TABLE B ADD COLUMN TmpNewField Text(255)\r"
                        "Update B Set TmpNewField = Nome\r"
                        "Drop Index Nome On B\r"
                        "ALTER TABLE B DROP COLUMN Nome\r"
                        "ALTER TABLE B ADD COLUMN Apelido  Text(10)\r"
                        "Update B Set Apelido = TmpNewField\r"
                        "ALTER TABLE B DROP COLUMN TmpNewField\r",
                  "Erro Executando Consulta Drop Index TmpNewField On B\rO índice TmpNewField não existe na tabela B.\r"
                  "Erro Executando Consulta Drop Index Nome On B\rO índice Nome não existe na tabela B.\r",
                  true},
             });
    EXPECT_EQ(rows(target, QStringLiteral("Select Cod, Nome, NomeCompleto From A")), QStringList({"1|Ana|Ana Maria"}));
    EXPECT_EQ(columns(target, QStringLiteral("B")), QStringList({"Cod Long", "Apelido Text(10)"}));
    EXPECT_EQ(rows(target, QStringLiteral("Select Cod, Apelido From B")), QStringList({"1|Bia"}));
}

TEST_F(Actions, InsertScripts)
{
    const QString target = makeTarget(QStringLiteral("empresa.db"),
                                      {QStringLiteral("Create Table Clientes (Cod  Long Not Null, Nome  Text(20), "
                                                      "Constraint CodPKey Primary Key (Cod))")},
                                      QStringLiteral("Empresa"));
    const QString erro = QStringLiteral("Erro inserindo dados Insert Into Clientes ");
    const QString syntax = QStringLiteral("near \")\": syntax error\r");
    runCases(
        {QStringLiteral("Clientes")},
        {
            {{.codAcao = 12, .script = "(Cod, Nome) [1, 'A'] [2, 'B']"}, "", "", true},
            // Values before any ")": no column list.
            {{.codAcao = 12, .script = "[3, 'C']"}, "", "", true},
            // A "]" inside a quoted value ends the row's values; the
            // "]" that closed them pairs with the next "[", which runs
            // with no values. Each failing insert is recorded, and a row
            // with a failed insert is not done.
            {{.codAcao = 12, .script = "(Cod, Nome) [4, 'x]y'] [5, 'E']"},
             "",
             erro + "(Cod, Nome) Values (4, 'x)  \runrecognized token: \"'x)  \"\r" + erro + "(Cod, Nome) Values ()  \r"
                 + syntax,
             false},
            {{.codAcao = 12, .script = "(Cod, Nome) ]6, 'F'["}, "", erro + "(Cod, Nome) Values ()  \r" + syntax, false},
            // One insert of three refused (a key already there): the
            // alteration is undone, the others are not kept either.
            {{.codAcao = 12, .script = "(Cod, Nome) [7, 'G'] [1, 'Dup'] [8, 'H']"},
             "",
             erro + "(Cod, Nome) Values (1, 'Dup')  \rUNIQUE constraint failed: Clientes.Cod\r",
             false},
            {{.codAcao = 12, .script = "(Cod, Nome)"}, "", "", true},
            {{.codAcao = 12, .script = ""}, "", "", true},
        });
    EXPECT_EQ(rows(target, QStringLiteral("Select Cod, Nome From Clientes Order By Cod")),
              QStringList({"1|A", "2|B", "3|C"}));
}

TEST(SepararCampos, SplitsAtTheFirstSlash)
{
    struct {
        const char *text, *old, *neu;
    } const cases[] = {
        {"CodCli/CodCliente", "CodCli", "CodCliente"},
        {"a/b/c", "a", "b/c"},
        {"/b", "", "b"},
        {"a/", "a", ""},
        {"semBarra", "semBarra", ""},
    };
    for (const auto &c : cases) {
        const AlterationRun::Campos campos = AlterationRun::SepararCampos(QString::fromUtf8(c.text));
        EXPECT_EQ(campos.Old, QString::fromUtf8(c.old)) << c.text;
        EXPECT_EQ(campos.New, QString::fromUtf8(c.neu)) << c.text;
    }
}

} // namespace
} // namespace orvo::test
