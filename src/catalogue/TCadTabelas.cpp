/*
 * Builds the table entry window on a grid layout, with the lookup, navigator and name edit on
 * their own rows. All three are bound to the data module's DTabelas source when D exists. The
 * lookup lists tables by CodTabela and shows Tabela. The navigator offers only insert, delete,
 * post and cancel. On close, settlePendingRow decides whether an unposted table row is saved,
 * dropped or kept, and caNone holds the window open.
 */
#include "catalogue/TCadTabelas.h"

#include "catalogue/PendingRow.h"
#include "widgets/TDBEdit.h"
#include "widgets/TDBLookupCombo.h"
#include "widgets/TDBNavigator.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QGridLayout>
#include <QLabel>

namespace orvo {

QPointer<TCadTabelas> CadTabelas;

TCadTabelas::TCadTabelas(QWidget *parent) : MdiChildForm(parent)
{
    setObjectName(QStringLiteral("CadTabelas"));
    setWindowTitle(QStringLiteral("Informações Sobre Tabelas"));
    setDesignSize(420, 160);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);

    Label1 = new QLabel(QStringLiteral("&Tabela"), this);
    LkCliente = new TDBLookupCombo(this);
    LkCliente->setObjectName(QStringLiteral("LkCliente"));
    LkCliente->setFixedWidth(305);
    LkCliente->SetDropDownCount(8);
    LkCliente->SetLookupField(QStringLiteral("CodTabela"));
    LkCliente->SetLookupDisplay(QStringLiteral("Tabela"));

    DBNavigator = new TDBNavigator(this);
    DBNavigator->setObjectName(QStringLiteral("DBNavigator"));
    // Browsing buttons are hidden; moving between tables goes through the LkCliente lookup.
    DBNavigator->SetVisibleButtons(navButtons({nbInsert, nbDelete, nbPost, nbCancel}));
    DBNavigator->SetFlat(true);
    DBNavigator->setCursor(Qt::PointingHandCursor);
    DBNavigator->SetShowHint(true);

    Label2 = new QLabel(QStringLiteral("Ta&bela"), this);
    DBEdit1 = new TDBEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setFixedWidth(257);
    DBEdit1->SetDataField(QStringLiteral("Tabela"));

    Label1->setBuddy(LkCliente);
    Label2->setBuddy(DBEdit1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(LkCliente, 0, 1, Qt::AlignLeft);
    grid->addWidget(DBNavigator, 1, 1, Qt::AlignLeft);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(DBEdit1, 2, 1, Qt::AlignLeft);
    // Column 2 and row 3 are empty and take the spare space, which keeps the widgets packed at the
    // top left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);

    // Without D the widgets stay unbound, and FormClose then frees the window at once.
    if (D) {
        LkCliente->SetLookupSource(&D->DTabelas);
        DBNavigator->SetDataSource(&D->DTabelas);
        DBEdit1->SetDataSource(&D->DTabelas);
    }
}

TCadTabelas::~TCadTabelas() = default;

void TCadTabelas::FormClose(TCloseAction &Action)
{
    // A row typed and not yet posted is saved, dropped or kept as the
    // person says.
    Action = !D || settlePendingRow(D->Tabelas, this) ? caFree : caNone;
}

} // namespace orvo
