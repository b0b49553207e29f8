#include "app/TMains.h"

#include "alter/TAlterarDbs.h"
#include "app/Glyphs.h"
#include "app/StartupFiles.h"
#include "catalogue/TCadAlteracaos.h"
#include "catalogue/TCadDivs.h"
#include "catalogue/TCadTabelas.h"
#include "package/ReportPackageInstaller.h"
#include "package/TAtArquivos.h"
#include "package/TGerarArquivos.h"
#include "ui/BackgroundWork.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "ui/ShowOrCreateChild.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvo {

namespace {
// The script editor, while it is open.
QPointer<TGerarArquivos> GerarArquivos;
// The package installer, while it is open.
QPointer<TAtArquivos> AtArquivos;
// The alteration run window, while it is open.
QPointer<TAlterarDbs> AlterarDbs;
} // namespace

TMains::TMains(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Mains"));
    setWindowTitle(captions::Application);
    setWindowIcon(applicationIcon());
    resize(800, 600);

    // Menus.
    Cadastrar1 = menuBar()->addMenu(QStringLiteral("&Cadastrar"));
    Cadastrar1->setObjectName(QStringLiteral("Cadastrar1"));
    auto addEntry = [this](QMenu *menu, const char *name, const QString &caption, void (TMains::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, guard([this, handler](auto &&...) { (this->*handler)(); }));
        return action;
    };
    InformarAlteraes1 = addEntry(Cadastrar1, "InformarAlteraes1", QStringLiteral("&Informar Alterações"),
                                 &TMains::InformarAlteraes1Click);
    Cadastrar1->addSeparator();
    CriarTabelas1 =
        addEntry(Cadastrar1, "CriarTabelas1", QStringLiteral("Criar &Tabelas"), &TMains::CriarTabelas1Click);
    CadastrarAes1 =
        addEntry(Cadastrar1, "CadastrarAes1", QStringLiteral("Cadastrar &Ações"), &TMains::CadastrarAes1Click);
    Cadastrar1->addSeparator();
    CriarArquivodeAtualizao1 =
        addEntry(Cadastrar1, "CriarArquivodeAtualizao1", QStringLiteral("&Criar Arquivo de Atualização"),
                 &TMains::CriarArquivodeAtualizao1Click);
    Executar1 = menuBar()->addMenu(QStringLiteral("&Executar"));
    Executar1->setObjectName(QStringLiteral("Executar1"));
    ExecutarAtualizaesdoArquivo1 =
        addEntry(Executar1, "ExecutarAtualizaesdoArquivo1", QStringLiteral("Executar Atualizações do &Arquivo"),
                 &TMains::ExecutarAtualizaesdoArquivo1Click);
    ExecutarAlteraes1 =
        addEntry(Executar1, "ExecutarAlteraes1", QStringLiteral("Executar Alterações no &Banco de Dados"),
                 &TMains::ExecutarAlteraes1Click);

    // The toolbar panel, 49 pixels high, above the MDI area.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Panel1 = new QFrame(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(49);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(6);
    BAbre = addSpeedButton("BAbre", QStringLiteral("&Abrir"), openGlyph());
    SpeedButton1 = addSpeedButton("SpeedButton1", QStringLiteral("Alterar &Db"), databaseGlyph());
    SpeedButton3 = addSpeedButton("SpeedButton3", QStringLiteral("&Sair"), exitGlyph());
    row->addStretch();
    connect(BAbre, &QToolButton::clicked, this, guard([this](auto &&...) { BAbreClick(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, guard([this](auto &&...) { ExecutarAlteraes1Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guard([this](auto &&...) { SpeedButton3Click(); }));

    m_mdiArea = new QMdiArea(central);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A child window larger than a small main window is reached by
    // scrolling, not cut off.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(Panel1);
    column->addWidget(m_mdiArea, 1);
    setCentralWidget(central);
    setMdiFrame(m_mdiArea);

    if (D)
        D->setDispatchWindows(this);
    guarded([this] { FormCreate(); });
}

TMains::~TMains()
{
    if (D && D->dispatchWindows() == this)
        D->setDispatchWindows(nullptr);
}

QToolButton *TMains::addSpeedButton(const char *name, const QString &caption, const QPixmap &glyph)
{
    auto *button = new QToolButton(Panel1);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setIcon(QIcon(glyph));
    button->setIconSize(glyph.size());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true); // flat until the mouse is over it
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(41);
    Panel1->layout()->addWidget(button);
    return button;
}

void TMains::FormCreate()
{
    registerProgramFileTypes(QCoreApplication::applicationFilePath());
    if (D)
        writeDefaultCompanyFile(D->Dir.ApDir());
}

void TMains::BAbreClick()
{
    if (!D)
        return;
    const std::optional<QString> file = ui().chooseOpenFile(D->prepareOpenDialog());
    if (!file)
        return;
    if (!isVisible())
        showMaximized();
    D->DispatchFile(*file);
}

void TMains::SpeedButton3Click()
{
    close();
}

void TMains::closeEvent(QCloseEvent *event)
{
    if (BackgroundWork::anyRunning()) {
        Dialog question;
        question.kind = DialogKind::Confirmation;
        question.caption = captions::Confirmation;
        question.text = QStringLiteral("Há uma atualização em andamento. Interromper e sair?");
        question.buttons = {{Answer::Yes, captions::Yes}, {Answer::No, captions::No}};
        question.closeAnswer = Answer::No;
        if (ui().ask(question) != Answer::Yes) {
            event->ignore();
            return;
        }
        // Each work stops between two of its steps, leaving what it did
        // whole; the windows then take its end.
        BackgroundWork::stopAllAndWait();
    }
    QMainWindow::closeEvent(event);
}

// The windows that the menu entries open come with their own parts of the
// program; each handler opens its window class through ShowOrCreateChild.

void TMains::InformarAlteraes1Click()
{
    ShowOrCreateChild(CadAlteracaos);
}

void TMains::CriarTabelas1Click()
{
    ShowOrCreateChild(CadTabelas);
}

void TMains::CadastrarAes1Click()
{
    // The actions window opens on its page "Ações".
    if (TCadDivs *window = ShowOrCreateChild(CadDivs))
        window->Page->setCurrentIndex(0);
}

void TMains::CriarArquivodeAtualizao1Click()
{
    ShowOrCreateChild(GerarArquivos);
}

void TMains::ExecutarAtualizaesdoArquivo1Click()
{
    ShowOrCreateChild(AtArquivos);
}

void TMains::ExecutarAlteraes1Click()
{
    if (D)
        ShowOrCreateChild(AlterarDbs);
}

void TMains::openScriptEditor(const QString &script)
{
    ShowOrCreateChild(GerarArquivos)->LoadScript(script);
}

void TMains::openPackageInstaller(const QString &package)
{
    TAtArquivos *installer = ShowOrCreateChild(AtArquivos);
    // A database script installed: the alteration window runs the
    // alterations over the companies of the installation.
    installer->OnAlterationRun = [this] {
        openAlterationRun();
        // Side by side: the installer's summary stays in sight.
        m_mdiArea->tileSubWindows();
    };
    installer->InstallPackage(package);
}

void TMains::openAlterationRun()
{
    if (!D)
        return;
    // Shown and active (its start day read from the update log) before the
    // run, whose list it is; a run already in progress is left to itself.
    // A window just created without a workspace has said so already.
    const bool created = AlterarDbs.isNull();
    TAlterarDbs *window = ShowOrCreateChild(AlterarDbs);
    if (created && !window->run().WorkspaceAberto())
        return;
    window->FormActivate();
    window->BexecClick(D);
}

void TMains::openCatalogue()
{
    InformarAlteraes1Click();
}

void TMains::installReportPackage(const QString &package)
{
    if (D)
        InstallReportPackage(*D, package);
}

} // namespace orvo
