/*
 * Builds the actions window: one tab holding a search box, a navigator and a grid, with the
 * navigator and grid bound to the data module's DAcoes source. The search box gets the Acoes data
 * set only once Acoes is active. bindSearch therefore runs at construction and again on every
 * state change of DAcoes. Closing always frees the window and never checks for a pending row.
 */
#include "catalogue/TCadDivs.h"

#include "ui/EventGuard.h"
#include "widgets/TDBNavigator.h"
#include "widgets/TOrvoFindEdit.h"
#include "widgets/grid/TOrvoDBGrid.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orvo {

QPointer<TCadDivs> CadDivs;

TCadDivs::TCadDivs(QWidget *parent) : MdiChildForm(parent)
{
    setObjectName(QStringLiteral("CadDivs"));
    setWindowTitle(QStringLiteral("Formulario"));
    setDesignSize(520, 360);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    Page = new QTabWidget(this);
    Page->setObjectName(QStringLiteral("Page"));
    column->addWidget(Page);

    PageAcoes = new QWidget(Page);
    PageAcoes->setObjectName(QStringLiteral("PageAcoes"));
    Page->addTab(PageAcoes, QStringLiteral("A&ções"));
    auto *page = new QVBoxLayout(PageAcoes);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(4);

    auto *top = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Açã&o"), PageAcoes);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EValorBusca = new TOrvoFindEdit(PageAcoes);
    EValorBusca->setObjectName(QStringLiteral("EValorBusca"));
    EValorBusca->setFixedWidth(241);
    // Searches use the CodAcao index for a code and the Acao index for a name.
    EValorBusca->SetNumberIndexName(QStringLiteral("CodAcao"));
    EValorBusca->SetStringIndexName(QStringLiteral("Acao"));
    // What the person typed stays as typed.
    EValorBusca->SetEqualTextToDataSet(false);
    Navigator = new TDBNavigator(PageAcoes);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->SetVisibleButtons(navButtons({nbInsert, nbDelete, nbPost, nbCancel}));
    Navigator->SetFlat(true);
    Label1->setBuddy(EValorBusca);
    top->addWidget(Label1);
    top->addWidget(EValorBusca);
    top->addWidget(Navigator);
    top->addStretch();
    page->addLayout(top);

    OrvoDBGrid1 = new TOrvoDBGrid(PageAcoes);
    OrvoDBGrid1->setObjectName(QStringLiteral("OrvoDBGrid1"));
    OrvoDBGrid1->SetMultiColor1(QColor(128, 128, 128));
    OrvoDBGrid1->SetMultiColorFontColor(Qt::white);
    // The code column is read-only because Acoes numbers it.
    OrvoDBGrid1->AddColumn(QStringLiteral("CodAcao"))->SetReadOnly(true);
    OrvoDBGrid1->AddColumn(QStringLiteral("Acao"));
    page->addWidget(OrvoDBGrid1, 1);

    if (D) {
        Navigator->SetDataSource(&D->DAcoes);
        OrvoDBGrid1->SetDataSource(&D->DAcoes);
        // The search box opens the table it is given; with the catalogue
        // closed it waits until a script opens it.
        connect(&D->DAcoes, &db::TDataSource::stateChanged, this, [this] { bindSearch(); });
        // This first call covers an Acoes that is already active when the window opens; the signal
        // covers later openings.
        bindSearch();
    }
}

TCadDivs::~TCadDivs() = default;

void TCadDivs::bindSearch()
{
    // Binds only when Acoes is active and the box is not yet bound to it, so repeated state
    // changes do not set the same data set again. The call runs under guarded.
    if (D && D->Acoes.Active() && EValorBusca->DataSet() != &D->Acoes)
        guarded([this] { EValorBusca->SetDataSet(&D->Acoes); });
}

void TCadDivs::FormClose(TCloseAction &Action)
{
    // Always caFree, without the pending-row check that the table and alteration windows make.
    Action = caFree;
}

} // namespace orvo
