/*
 * These tests cover the workspace's catalogue records: the Tabelas rows and the Alteracoes rows
 * tied to them through CodTabela. Inserting an alteration fills its defaults from the current
 * table row and from the whole catalogue. Posting one checks that a sized type has a non-zero size
 * on new rows and that a rename (action 8) holds "old/new". A failed check shows a message and
 * throws EAbort, which leaves the row open and stores nothing. Lookup columns show the table, type
 * and action names, and they are empty for codes with no match. Each test seeds the catalogue
 * through openWorkspace, works through `data`, and reads back what was stored with SQL on
 * `catalogue`.
 */
#include "WorkspaceFixture.h"

#include "db/OrvoSql.h"
#include "db/RecordHelpers.h"
#include "ui/Abort.h"

#include <QDate>
#include <QDateTime>

using namespace orvo;
using orvo::test::WorkspaceTest;

namespace {

// Clientes (7) holds a sized column (12) and a rename (13); the highest
// Indice of the catalogue (340) belongs to another table.
const QStringList kCatalogue = {
    QStringLiteral("Insert Into Tabelas Values (7, 'Clientes')"),
    QStringLiteral("Insert Into Tabelas Values (2, 'Produtos')"),
    QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, CodTipoDados, CodAcao, Tamanho, Indice) "
                   "Values (2, 'Preco', 4, 6, Null, 340)"),
    QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, CodTipoDados, CodAcao, Tamanho, Indice) "
                   "Values (7, 'Nome', 2, 6, 40, 12)"),
    QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, CodTipoDados, CodAcao, Tamanho, Indice) "
                   "Values (7, 'CodCli/CodCliente', 1, 8, Null, 13)"),
};

// The expected messages include their leading space, and \r separates the two lines of the rename
// message.
const QString kNoSize = QStringLiteral(" Não é possível continuar não foi definido o tamanho do Campo");
const QString kNoRename =
    QStringLiteral(" Não foi determinado o antigo e o novo campo\rDeve ser usado  \"AntigoCampo/NovoCampo\"");

} // namespace

TEST_F(WorkspaceTest, ANewAlterationTakesItsDefaults)
{
    openWorkspace(kCatalogue);
    TD &d = *data;
    // Positioning Tabelas on code 7 is what gives the new alteration CodTabela 7 and TabelaC
    // "Clientes".
    ASSERT_TRUE(d.Tabelas.Locate(QStringLiteral("CodTabela"), {7}));
    d.Alteracoes.Insert();
    auto field = [&](const char *name) { return d.Alteracoes.FieldByName(QString::fromLatin1(name)); };
    EXPECT_EQ(field("CodTabela")->AsInteger(), 7);
    // Clientes' own highest Indice is 13, but 340 belongs to a Produtos row. The default 341 is
    // therefore the highest value across all tables plus one, not 14.
    EXPECT_EQ(field("Indice")->AsInteger(), 341); // over the whole catalogue
    EXPECT_EQ(field("CodTipoDados")->AsInteger(), 2);
    EXPECT_EQ(field("Prioridade")->AsInteger(), 100);
    EXPECT_EQ(field("CodAcao")->AsInteger(), 6);
    // Data defaults to today with no time part, which is why the stored row below ends in
    // 00:00:00.
    EXPECT_EQ(field("Data")->AsDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(field("AcaoL")->AsString(), QStringLiteral("Criar Campo"));
    EXPECT_EQ(field("TipoDadosL")->AsString(), QStringLiteral("Texto"));
    EXPECT_EQ(field("TabelaC")->AsString(), QStringLiteral("Clientes"));

    field("Alteracao")->SetAsString(QStringLiteral("Email"));
    field("Tamanho")->SetAsInteger(60);
    d.Alteracoes.Post();
    // The row is read back through `catalogue`. After the post it holds the typed name and size,
    // the defaults for type, action and priority, and Alterado 0.
    EXPECT_EQ(rows(catalogue,
                   QStringLiteral("Select CodTabela, Alteracao, CodTipoDados, CodAcao, Tamanho, "
                                  "Prioridade, Data, Alterado From Alteracoes Where Indice = 341")),
              QStringList{
                  QStringLiteral("7|Email|2|6|60|100|%1 00:00:00|0").arg(QDate::currentDate().toString(Qt::ISODate))});

    // The first alteration of a catalogue is number 1.
    run(catalogue, {QStringLiteral("Delete From Alteracoes")});
    // With no alterations left, numbering starts at 1, as if the highest Indice were 0.
    d.Alteracoes.Insert();
    EXPECT_EQ(field("Indice")->AsInteger(), 1);
    d.Alteracoes.Cancel();
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(WorkspaceTest, PostingChecksSizeAndRenameAndForcesRequiredKeys)
{
    openWorkspace(kCatalogue);
    TD &d = *data;
    ASSERT_TRUE(d.Tabelas.Locate(QStringLiteral("CodTabela"), {7}));

    // In each case Requerido is set to false before posting. A stored 1 can therefore come only
    // from Post, and only the new key column "Codigo" gets it. The same key flag on the edited row
    // 12 keeps 0. The size check also applies only to new rows: row 12 edited to size 0 is stored
    // as "Nome|0|0".
    struct Case {
        const char *what;
        int indice; // 0: a new row; else the row edited
        int type;
        QVariant size;
        int action;
        const char *alteracao;
        bool key;
        QString message;    // empty: stored
        const char *stored; // Alteracao|Tamanho|Requerido as stored
    } cases[] = {
        {"new, sized type without size", 0, 2, QVariant(), 6, "Fone", false, kNoSize, nullptr},
        {"new, sized type of size 0", 0, 2, 0, 6, "Fone", false, kNoSize, nullptr},
        {"new, sized type of size 20", 0, 2, 20, 6, "Fone", false, {}, "Fone|20|0"},
        {"new, unsized type", 0, 1, QVariant(), 6, "Idade", false, {}, "Idade||0"},
        {"new, type the catalogue lacks", 0, 99, QVariant(), 6, "Foto", false, {}, "Foto||0"},
        {"new primary key column", 0, 1, QVariant(), 6, "Codigo", true, {}, "Codigo||1"},
        {"new rename with both names", 0, 1, QVariant(), 8, "Cid/Cidade", false, {}, "Cid/Cidade||0"},
        {"new rename with one name", 0, 1, QVariant(), 8, "Cidade", false, kNoRename, nullptr},
        {"edited to size 0", 12, 2, 0, 6, "Nome", false, {}, "Nome|0|0"},
        {"edited into a primary key", 12, 2, 40, 6, "Nome", true, {}, "Nome|40|0"},
        {"edited rename with one name", 13, 1, QVariant(), 8, "CodCliente", false, kNoRename, nullptr},
        {"edited rename with both names", 13, 1, QVariant(), 8, "Cod/CodigoCliente", false, {}, "Cod/CodigoCliente||0"},
    };
    for (const Case &c : cases) {
        // Dialogs are cleared per case, so ui.texts() holds at most this case's message.
        ui.clear();
        // The type table stands on a sized type: a lookup that finds nothing
        // must not take its rule.
        ASSERT_TRUE(LocateRecord(&d.TipoDados, QStringLiteral("CodTipoDados"), {2}));
        if (c.indice == 0) {
            d.Alteracoes.Insert();
        } else {
            ASSERT_TRUE(d.Alteracoes.Locate(QStringLiteral("Indice"), {c.indice})) << c.what;
            d.Alteracoes.Edit();
        }
        // The state, Indice and stored text are taken before the fields change. For a new row
        // `before` is empty, because nothing with that Indice is stored yet.
        const db::TDataSetState state = d.Alteracoes.State();
        const int indice = d.Alteracoes.FieldByName(QStringLiteral("Indice"))->AsInteger();
        const QString before = rows(catalogue,
                                    QStringLiteral("Select Alteracao, Tamanho, Requerido From Alteracoes "
                                                   "Where Indice = %1")
                                        .arg(indice))
                                   .join(QLatin1Char(';'));
        d.Alteracoes.FieldByName(QStringLiteral("Alteracao"))->SetAsString(QString::fromUtf8(c.alteracao));
        d.Alteracoes.FieldByName(QStringLiteral("CodTipoDados"))->SetAsInteger(c.type);
        d.Alteracoes.FieldByName(QStringLiteral("Tamanho"))->SetValue(c.size);
        d.Alteracoes.FieldByName(QStringLiteral("CodAcao"))->SetAsInteger(c.action);
        d.Alteracoes.FieldByName(QStringLiteral("ChavePrimaria"))->SetAsBoolean(c.key);
        d.Alteracoes.FieldByName(QStringLiteral("Requerido"))->SetAsBoolean(false);

        const QString stored =
            QStringLiteral("Select Alteracao, Tamanho, Requerido From Alteracoes Where Indice = %1").arg(indice);
        if (c.message.isEmpty()) {
            EXPECT_NO_THROW(d.Alteracoes.Post()) << c.what;
            EXPECT_TRUE(ui.dialogs.empty()) << c.what;
            EXPECT_EQ(rows(catalogue, stored), QStringList{QString::fromUtf8(c.stored)}) << c.what;
        } else {
            // A failed check throws EAbort after showing its one message. The dataset stays in
            // Insert or Edit, still holding the typed text.
            EXPECT_THROW(d.Alteracoes.Post(), EAbort) << c.what;
            EXPECT_EQ(ui.texts(), QStringList{c.message}) << c.what;
            // The row stays open with what was typed, and nothing is stored.
            EXPECT_EQ(d.Alteracoes.State(), state) << c.what;
            EXPECT_EQ(d.Alteracoes.FieldByName(QStringLiteral("Alteracao"))->AsString(), QString::fromUtf8(c.alteracao))
                << c.what;
            // Cancel followed by the comparison shows that the failed post wrote nothing. An
            // edited row keeps its old values, and a new row still has no stored line.
            d.Alteracoes.Cancel();
            EXPECT_EQ(rows(catalogue, stored).join(QLatin1Char(';')), before) << c.what;
        }
    }
}

// Rows 3 and 4 have a table, type and action that match nothing, or are Null. Their lookup columns
// must come out empty rather than repeat the names from rows 1 and 2.
TEST_F(WorkspaceTest, EveryRowShowsItsOwnTableAndNothingStale)
{
    openWorkspace({
        QStringLiteral("Insert Into Tabelas Values (1, 'Clientes')"),
        QStringLiteral("Insert Into Tabelas Values (2, 'Produtos')"),
        QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, CodTipoDados, CodAcao, Indice) "
                       "Values (2, 'Preco', 4, 6, 1)"),
        QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, CodTipoDados, CodAcao, Indice) "
                       "Values (1, 'Nome', 2, 11, 2)"),
        QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, CodTipoDados, CodAcao, Indice) "
                       "Values (9, 'Perdida', 77, 99, 3)"),
        QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, CodTipoDados, CodAcao, Indice) "
                       "Values (Null, 'Solta', Null, Null, 4)"),
    });
    TD &d = *data;
    // The whole catalogue, as the alteration run lists it.
    OrvoSql(&d.Alteracoes, QStringLiteral("Select *From Alteracoes Order By Indice"));
    EXPECT_EQ(column(d.Alteracoes, QStringLiteral("TabelaC")),
              (QStringList{QStringLiteral("Produtos"), QStringLiteral("Clientes"), QString(), QString()}));
    EXPECT_EQ(column(d.Alteracoes, QStringLiteral("TipoDadosL")),
              (QStringList{QStringLiteral("Número Real"), QStringLiteral("Texto"), QString(), QString()}));
    EXPECT_EQ(column(d.Alteracoes, QStringLiteral("AcaoL")),
              (QStringList{QStringLiteral("Criar Campo"), QStringLiteral("Criar Índice"), QString(), QString()}));

    // A table entered now names the alterations entered for it.
    d.Tabelas.Insert();
    // The new table takes code 3, one past the highest existing code, 2.
    EXPECT_EQ(d.Tabelas.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 3);
    d.Tabelas.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("Notas"));
    d.Tabelas.Post();
    d.Alteracoes.Insert();
    EXPECT_EQ(d.Alteracoes.FieldByName(QStringLiteral("TabelaC"))->AsString(), QStringLiteral("Notas"));
    d.Alteracoes.Cancel();

    // A renamed table shows its new name once the alterations are read again.
    ASSERT_TRUE(d.Tabelas.Locate(QStringLiteral("CodTabela"), {1}));
    d.Tabelas.Edit();
    d.Tabelas.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("Clientes Novos"));
    d.Tabelas.Post();
    // The alterations are read again before checking, so the rename on table 1 shows in row 2's
    // TabelaC.
    OrvoSql(&d.Alteracoes, QStringLiteral("Select *From Alteracoes Order By Indice"));
    EXPECT_EQ(column(d.Alteracoes, QStringLiteral("TabelaC")),
              (QStringList{QStringLiteral("Produtos"), QStringLiteral("Clientes Novos"), QString(), QString()}));
    EXPECT_TRUE(ui.dialogs.empty());
}
