/*
 * Builds the alteration window and binds its lookup, memo and grid to the data module's DTabelas
 * and DAlteracoes sources, but only when D exists. The constructor then runs FormCreate under
 * guarded. FormCreate either reports a closed catalogue or sets the Alteracoes query for the
 * chosen table. Closing goes through settlePendingRow, so an unposted alteration is saved, dropped
 * or kept before the window may go. CadAlteracaos is a QPointer, so it reads as null once the
 * window is destroyed.
 */
#include "catalogue/TCadAlteracaos.h"

#include "catalogue/CatalogueWindows.h"
#include "catalogue/PendingRow.h"
#include "db/OrvoSql.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "widgets/TDBLookupCombo.h"
#include "widgets/TDBMemo.h"
#include "widgets/grid/TOrvoDBGrid.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvo {

QPointer<TCadAlteracaos> CadAlteracaos;

// A fixed text that FormCreate shows when catalogueOpen returns false.
QString catalogueClosedMessage()
{
    return QStringLiteral("O catálogo de alterações não está aberto. Abra um script de atualização (.upd) "
                          "para trabalhar nas alterações.");
}

TCadAlteracaos::TCadAlteracaos(QWidget *parent) : MdiChildForm(parent)
{
    setObjectName(QStringLiteral("CadAlteracaos"));
    setWindowTitle(QStringLiteral("Alterações"));
    setDesignSize(760, 420);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    auto *top = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("&Tabela"), this);
    LkTabela = new TDBLookupCombo(this);
    LkTabela->setObjectName(QStringLiteral("LkTabela"));
    LkTabela->setFixedWidth(305);
    LkTabela->SetDropDownCount(8);
    LkTabela->SetLookupField(QStringLiteral("CodTabela"));
    LkTabela->SetLookupDisplay(QStringLiteral("Tabela"));
    Label1->setBuddy(LkTabela);
    top->addWidget(Label1);
    top->addWidget(LkTabela);
    top->addStretch();
    column->addLayout(top);

    auto *body = new QHBoxLayout;
    body->setSpacing(4);
    GroupBox1 = new QGroupBox(QStringLiteral("Script Alterações"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedSize(185, 208);
    auto *inBox = new QVBoxLayout(GroupBox1);
    inBox->setContentsMargins(2, 2, 2, 2);
    DBMemo1 = new TDBMemo(GroupBox1);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->SetDataField(QStringLiteral("SqlScript"));
    inBox->addWidget(DBMemo1);
    auto *left = new QVBoxLayout;
    left->addWidget(GroupBox1);
    left->addStretch();
    body->addLayout(left);

    TabAlteracoes = new TOrvoDBGrid(this);
    TabAlteracoes->setObjectName(QStringLiteral("TabAlteracoes"));
    TabAlteracoes->SetSmallIntBool(false);
    TabAlteracoes->SetMultiColor1(QColor(128, 128, 128));
    TabAlteracoes->SetMultiColorFontColor(Qt::white);
    // Each column has a field name, a title and a width. An empty title and a width of -1 are
    // passed to AddColumn as they stand.
    struct ColumnSpec {
        const char *field;
        const char *title;
        int width;
    };
    const ColumnSpec columns[] = {
        {"Alteracao", "", 109},           {"Data", "", 73},     {"Tamanho", "Size", 32},        {"AcaoL", "Ação", 103},
        {"TipoDadosL", "Tipo Dados", 97}, {"Indexado", "", 50}, {"ChavePrimaria", "Chave", 58}, {"Requerido", "", 39},
        {"Prioridade", "", -1},           {"Alterado", "", -1},
    };
    for (const ColumnSpec &c : columns)
        TabAlteracoes->AddColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
    body->addWidget(TabAlteracoes, 1);
    column->addLayout(body, 1);

    // Without a data module the widgets stay unbound. FormCreate still runs and shows the
    // closed-catalogue message, because catalogueOpen is false when D is null.
    if (D) {
        LkTabela->SetLookupSource(&D->DTabelas);
        DBMemo1->SetDataSource(&D->DAlteracoes);
        TabAlteracoes->SetDataSource(&D->DAlteracoes);
    }
    // An exception from FormCreate is handed to guarded instead of leaving the constructor half
    // done.
    guarded([this] { FormCreate(); });
}

TCadAlteracaos::~TCadAlteracaos() = default;

void TCadAlteracaos::FormCreate()
{
    // Without a workspace the catalogue is closed: the window says so and
    // shows nothing until a script opens it, rather than reaching whatever
    // file the catalogue's alias last named or failing in the engine.
    if (!catalogueOpen()) {
        ShowInfo({catalogueClosedMessage()});
        return;
    }
    // This line is reached only with D set, because catalogueOpen checks D first. The :CodTabela
    // parameter limits the list to one table's alterations.
    OrvoSql(&D->Alteracoes, QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela"));
}

void TCadAlteracaos::FormClose(TCloseAction &Action)
{
    // A row typed and not yet posted is saved, dropped or kept as the
    // person says.
    Action = !D || settlePendingRow(D->Alteracoes, this) ? caFree : caNone;
}

} // namespace orvo
