/*
 * A window that lists the pending schema alterations of the open workspace and applies them to
 * each company's database, with rehearsal on copies and restore from the latest copy. The window's
 * own AlterationRun (m_run) fills the grid and keeps the date, filter and status; an actual run
 * happens on a worker thread (m_work) with its own TD and AlterationRun, which post status text
 * and each finished alteration's index back to the window, where the list is re-read on the
 * window's connection. While either run is active the controls are disabled and closing is
 * deferred until showState sees the window idle.
 */
#include "alter/TAlterarDbs.h"

#include "alter/AlterationRehearsal.h"
#include "alter/SiteSnapshots.h"
#include "db/Session.h"
#include "platform/ProgramSettings.h"
#include "platform/SiteLock.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "ui/GlyphCanvas.h"
#include "widgets/TDBMemo.h"
#include "widgets/grid/TOrvoDBGrid.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvo {

namespace {

// "Atualizar Dados": a database with a green arrow going into it.
QPixmap runGlyph()
{
    return drawGlyph(24, [](QPainter &p) {
        p.setPen(QPen(QColor(40, 60, 110), 1.2));
        p.setBrush(QColor(120, 150, 210));
        p.drawRect(QRectF(9, 6, 12, 14));
        p.drawEllipse(QRectF(9, 3.5, 12, 5));
        p.drawEllipse(QRectF(9, 17.5, 12, 5));
        QPainterPath arrow;
        // The arrow runs from the left edge at x 1 to its tip at x 13, inside the database's body.
        arrow.moveTo(1, 10);
        arrow.lineTo(7, 10);
        arrow.lineTo(7, 6.5);
        arrow.lineTo(13, 13);
        arrow.lineTo(7, 19.5);
        arrow.lineTo(7, 16);
        arrow.lineTo(1, 16);
        arrow.closeSubpath();
        p.setPen(QPen(QColor(20, 90, 20), 1));
        p.setBrush(QColor(60, 170, 60));
        p.drawPath(arrow);
    });
}

// "Cancelar": a red cross.
QPixmap cancelGlyph()
{
    return drawGlyph(24, [](QPainter &p) {
        p.setPen(QPen(QColor(190, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    });
}

// "Ensaiar": a database under a magnifying glass.
QPixmap rehearseGlyph()
{
    return drawGlyph(24, [](QPainter &p) {
        p.setPen(QPen(QColor(40, 60, 110), 1.2));
        p.setBrush(QColor(120, 150, 210));
        p.drawRect(QRectF(3, 6, 11, 12));
        p.drawEllipse(QRectF(3, 3.5, 11, 5));
        p.drawEllipse(QRectF(3, 15.5, 11, 5));
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QRectF(10, 8, 9, 9));
        p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18, 16), QPointF(22, 21));
    });
}

// "Restaurar": an arrow turning back.
QPixmap restoreGlyph()
{
    return drawGlyph(24, [](QPainter &p) {
        p.setPen(QPen(QColor(30, 100, 160), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree: a 270° arc from 12 o'clock counter-clockwise,
        // leaving the upper-right quarter open for the head.
        p.drawArc(QRectF(5, 5, 14, 14), 90 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(12, 1);
        head.lineTo(12, 9);
        head.lineTo(6.5, 5);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 100, 160));
        p.drawPath(head);
    });
}

QToolButton *speedButton(QWidget *parent, const char *name, const QString &caption, const QPixmap &glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    // The disabled image is the icon's own greyed mode.
    button->setIcon(QIcon(glyph));
    // The icon is shown at the glyph's own size (24 px from drawGlyph).
    button->setIconSize(glyph.size());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFixedHeight(26);
    button->setMinimumWidth(130);
    return button;
}

// memo is an out parameter: the caller's pointer is set to the memo created inside the box.
QGroupBox *memoBox(QWidget *parent, const char *name, const QString &title, int height, TDBMemo *&memo,
                   const char *memoName, const QString &field)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedHeight(height);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 4);
    memo = new TDBMemo(box);
    memo->setObjectName(QString::fromLatin1(memoName));
    // A review: the texts are read, not typed over.
    memo->SetReadOnlyMemo(true);
    memo->SetDataField(field);
    // Without a data module the memo stays unbound and shows nothing.
    if (D)
        memo->SetDataSource(&D->DAlteracoes);
    layout->addWidget(memo);
    return box;
}

} // namespace

// m_run works over *D, the same module the grid and memos are bound to.
TAlterarDbs::TAlterarDbs(QWidget *parent) : MdiChildForm(parent), m_run(*D)
{
    setObjectName(QStringLiteral("AlterarDbs"));
    setWindowTitle(QStringLiteral("Alterar Banco de dados"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The top panel.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(65);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(8, 4, 8, 4);
    panel->setSpacing(12);
    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    auto *dateRow = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Alterações a &partir de"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    D1 = new QDateEdit(Panel1);
    D1->setObjectName(QStringLiteral("D1"));
    D1->setCalendarPopup(true);
    D1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // When the date equals this minimum the box shows the special text instead of a date.
    D1->setMinimumDate(QDate(1899, 12, 30));
    // An empty update log starts the list at the zero date: every
    // alteration is listed, and the box says so.
    D1->setSpecialValueText(QStringLiteral("todas as alterações"));
    // Wide enough for the special text plus 40 px, so "todas as alterações" is not cut.
    D1->setMinimumWidth(D1->fontMetrics().horizontalAdvance(D1->specialValueText()) + 40);
    // The box starts on the run's start date.
    D1->setDate(m_run.startDate().date());
    Label1->setBuddy(D1);
    dateRow->addWidget(Label1);
    dateRow->addWidget(D1);
    dateRow->addStretch();
    ChListAtualizados = new QCheckBox(QStringLiteral("&Listar Somente não atualizados"), Panel1);
    ChListAtualizados->setObjectName(QStringLiteral("ChListAtualizados"));
    lEmpresa = new QLabel(Panel1);
    lEmpresa->setObjectName(QStringLiteral("lEmpresa"));
    QFont bold = lEmpresa->font();
    bold.setBold(true);
    lEmpresa->setFont(bold);
    LabelEmpresa = new QLabel(QStringLiteral("E&mpresa"), Panel1);
    LabelEmpresa->setObjectName(QStringLiteral("LabelEmpresa"));
    CbEmpresa = new QComboBox(Panel1);
    CbEmpresa->setObjectName(QStringLiteral("CbEmpresa"));
    CbEmpresa->setMinimumWidth(160);
    LabelEmpresa->setBuddy(CbEmpresa);
    // Inserted before the stretch, so date, company label and combo stay packed to the left.
    dateRow->insertWidget(dateRow->count() - 1, LabelEmpresa);
    dateRow->insertWidget(dateRow->count() - 1, CbEmpresa);
    left->addLayout(dateRow);
    // As wide as its text: a click beside it is no click on it.
    left->addWidget(ChListAtualizados, 0, Qt::AlignLeft);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    Bexec = speedButton(Panel1, "Bexec", QStringLiteral("A&tualizar Dados"), runGlyph());
    BCance = speedButton(Panel1, "BCance", QStringLiteral("Ca&ncelar"), cancelGlyph());
    buttons->addWidget(Bexec);
    buttons->addWidget(BCance);
    auto *safety = new QVBoxLayout;
    safety->setSpacing(2);
    BEnsaiar = speedButton(Panel1, "BEnsaiar", QStringLiteral("Ensaiar"), rehearseGlyph());
    BRestaurar = speedButton(Panel1, "BRestaurar", QStringLiteral("Restaurar"), restoreGlyph());
    BEnsaiar->setToolTip(QStringLiteral("Executa as alterações em cópias dos bancos de dados e mostra o resultado de "
                                        "cada empresa; nada é alterado"));
    BRestaurar->setToolTip(QStringLiteral("Devolve o banco de dados da empresa escolhida à última cópia de segurança"));
    safety->addWidget(BEnsaiar);
    safety->addWidget(BRestaurar);
    panel->addLayout(left);
    panel->addLayout(buttons);
    panel->addLayout(safety);
    // The rest of the panel, whatever the text's length: a new status shows
    // whole at once, without waiting for the layout.
    lEmpresa->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    // Stretch factor 1 gives the status label all the width the other layouts leave.
    panel->addWidget(lEmpresa, 1);
    column->addWidget(Panel1);

    // The grid on the left, the three texts of the current row on the right.
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(4);
    TabAlteracoes = new TOrvoDBGrid(this);
    TabAlteracoes->setObjectName(QStringLiteral("TabAlteracoes"));
    TabAlteracoes->SetReadOnly(true);
    TabAlteracoes->SetMultiColor(true);
    TabAlteracoes->SetMultiColor1(Qt::gray);
    TabAlteracoes->SetMultiColorFontColor(Qt::white);
    TabAlteracoes->SetSmallIntBool(false);
    QFont titleFont = TabAlteracoes->TitleFont();
    titleFont.setBold(true);
    TabAlteracoes->SetTitleFont(titleFont);
    TabAlteracoes->AddColumn(QStringLiteral("Alteracao"), QStringLiteral("Alteração"), 128);
    TabAlteracoes->AddColumn(QStringLiteral("TabelaC"), QStringLiteral("Tabela"), 106);
    TabAlteracoes->AddColumn(QStringLiteral("AcaoL"), QStringLiteral("Ação"));
    TabAlteracoes->AddColumn(QStringLiteral("ChavePrimaria"), QStringLiteral("Chave"), 43);
    TabAlteracoes->AddColumn(QStringLiteral("Indexado"), QStringLiteral("Index"), 37);
    // A column without title.
    TabAlteracoes->AddColumn(QStringLiteral("Alterado"), QString(), 64);
    if (D)
        TabAlteracoes->SetDataSource(&D->DAlteracoes);
    // The grid, and under it the last rehearsal's outcome.
    auto *grid = new QVBoxLayout;
    grid->setSpacing(2);
    grid->addWidget(TabAlteracoes, 1);
    body->addLayout(grid, 1);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    GroupScript = memoBox(this, "GroupScript", QStringLiteral("Script"), 128, MemoScript, "MemoScript",
                          QStringLiteral("SqlScript"));
    GroupErros =
        memoBox(this, "GroupErros", QStringLiteral("Erros"), 208, MemoErros, "MemoErros", QStringLiteral("Erro"));
    GroupSql = memoBox(this, "GroupSql", QStringLiteral("Sql"), 184, MemoSql, "MemoSql", QStringLiteral("Sql"));
    GroupHistorico = new QGroupBox(QStringLiteral("Na empresa"), this);
    GroupHistorico->setObjectName(QStringLiteral("GroupHistorico"));
    GroupHistorico->setFixedHeight(150);
    auto *historico = new QVBoxLayout(GroupHistorico);
    historico->setContentsMargins(4, 2, 4, 4);
    MemoHistorico = new QPlainTextEdit(GroupHistorico);
    MemoHistorico->setObjectName(QStringLiteral("MemoHistorico"));
    MemoHistorico->setReadOnly(true);
    historico->addWidget(MemoHistorico);
    GroupEnsaio = new QGroupBox(QStringLiteral("Ensaio"), this);
    GroupEnsaio->setObjectName(QStringLiteral("GroupEnsaio"));
    GroupEnsaio->setFixedHeight(170);
    auto *ensaio = new QVBoxLayout(GroupEnsaio);
    ensaio->setContentsMargins(4, 2, 4, 4);
    MemoEnsaio = new QPlainTextEdit(GroupEnsaio);
    MemoEnsaio->setObjectName(QStringLiteral("MemoEnsaio"));
    MemoEnsaio->setReadOnly(true);
    ensaio->addWidget(MemoEnsaio);
    GroupEnsaio->hide(); // until a rehearsal has something to show
    grid->addWidget(GroupEnsaio);
    // The four text boxes share a fixed width of 330 px on the right; the rehearsal box goes under
    // the grid instead.
    for (QGroupBox *box : {GroupScript, GroupErros, GroupSql, GroupHistorico}) {
        box->setFixedWidth(330);
        texts->addWidget(box);
    }
    texts->addStretch();
    body->addLayout(texts);
    column->addLayout(body, 1);

    // Bindings.
    m_run.OnStateChanged = [this] { showState(); };
    connect(D1, &QDateEdit::dateChanged, this, guard([this](auto &&...) {
                // showState sets the date itself; m_showing keeps that change from re-listing
                // through D1Change.
                if (!m_showing)
                    D1Change();
            }));
    connect(ChListAtualizados, &QCheckBox::clicked, this, guard([this](auto &&...) { ChListAtualizadosClick(); }));
    connect(Bexec, &QToolButton::clicked, this, guard([this](auto &&...) { BexecClick(this); }));
    connect(BCance, &QToolButton::clicked, this, guard([this](auto &&...) { BCanceClick(this); }));
    connect(BEnsaiar, &QToolButton::clicked, this, guard([this](auto &&...) { BEnsaiarClick(); }));
    connect(BRestaurar, &QToolButton::clicked, this, guard([this](auto &&...) { BRestaurarClick(); }));
    connect(CbEmpresa, &QComboBox::currentIndexChanged, this, guard([this](auto &&...) { MostrarHistorico(); }));
    if (D)
        connect(&D->DAlteracoes, &db::TDataSource::dataChanged, this, guard([this](auto &&...) {
            if (!m_run.Running() && !Working())
                MostrarHistorico();
        }));

    guarded([this] { FormCreate(); });
}

// The callback is cleared and the worker's signals disconnected first, so nothing reaches this
// half-destroyed window; waitForEnd then blocks until the worker's function has returned.
TAlterarDbs::~TAlterarDbs()
{
    m_run.OnStateChanged = nullptr;
    // A run still going (the program ends) stops at its next alteration.
    disconnect(&m_work, nullptr, this, nullptr);
    m_work.requestStop();
    m_work.waitForEnd();
}

void TAlterarDbs::showState()
{
    m_showing = true;
    const QDate date = m_run.startDate().date();
    if (D1->date() != date)
        D1->setDate(date.isValid() ? date : D1->minimumDate());
    m_showing = false;
    // The status of the run on the worker, kept after it ended.
    if (Working() && m_workStatus.isEmpty())
        lEmpresa->setText(QStringLiteral("Atualizando o banco de dados…"));
    else
        lEmpresa->setText(m_workStatus.isEmpty() ? m_run.statusText() : m_workStatus);
    // Idle means neither the window's run nor the worker is active; the five controls are enabled
    // only then.
    const bool idle = !m_run.Running() && !Working();
    for (QWidget *control : std::initializer_list<QWidget *>{Bexec, BEnsaiar, BRestaurar, D1, ChListAtualizados})
        control->setEnabled(idle);
    // During a run on the worker "Cancelar" stops it.
    BCance->setEnabled(idle || (Working() && !m_work.stopRequested()));
    // The status line shows at once, not at the next company's turn.
    lEmpresa->repaint();
    if (idle && m_closeDeferred) {
        // After the run has returned to whoever started it.
        m_closeDeferred = false;
        // Queued, so close runs after the current call has returned to the event loop.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TAlterarDbs::FormCreate()
{
    m_run.prepare();
}

void TAlterarDbs::FormActivate()
{
    // While the worker runs, activation leaves the list alone.
    if (Working())
        return;
    m_run.refresh();
    ListarEmpresas();
}

void TAlterarDbs::ListarEmpresas()
{
    // The combo's item data holds the company keys; the visible text replaces an empty key with
    // "(banco de dados aberto)".
    const QStringList empresas = m_run.Empresas();
    QStringList listadas;
    for (int i = 0; i < CbEmpresa->count(); ++i)
        listadas << CbEmpresa->itemData(i).toString();
    // The combo is rebuilt only when the keys differ, with its signals blocked so the rebuild does
    // not refresh the history for each item.
    if (listadas != empresas) {
        const QString escolhida = CbEmpresa->currentData().toString();
        const QSignalBlocker quiet(CbEmpresa);
        CbEmpresa->clear();
        for (const QString &empresa : empresas)
            CbEmpresa->addItem(empresa.isEmpty() ? QStringLiteral("(banco de dados aberto)") : empresa, empresa);
        // The previous choice is selected again by its key; when it is gone findData gives -1 and
        // the first item is chosen.
        CbEmpresa->setCurrentIndex(qMax(0, CbEmpresa->findData(escolhida)));
    }
    MostrarHistorico();
}

void TAlterarDbs::MostrarHistorico()
{
    // No table, no row or no company leaves the history empty.
    if (!D || !D->Alteracoes.Active() || D->Alteracoes.IsEmpty() || CbEmpresa->count() == 0) {
        MemoHistorico->clear();
        return;
    }
    const int indice = D->Alteracoes.FieldByName(QStringLiteral("Indice"))->AsInteger();
    const QList<AlteracaoNoHistorico> execucoes = m_run.HistoricoNaEmpresa(CbEmpresa->currentData().toString(), indice);
    QStringList linhas;
    for (const AlteracaoNoHistorico &e : execucoes) {
        linhas << e.quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral("  ")
                + (e.alterado ? QStringLiteral("efetuada") : QStringLiteral("falhou"));
        // Errors are separated by '\r'; each one goes on its own line, indented, so "a\rb" gives
        // two lines.
        for (const QString &erro : e.erro.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
            linhas << QStringLiteral("    ") + erro;
    }
    MemoHistorico->setPlainText(linhas.isEmpty() ? QStringLiteral("Não executada nesta empresa")
                                                 : linhas.join(QLatin1Char('\n')));
}

void TAlterarDbs::FormClose(TCloseAction &Action)
{
    if (m_run.Running() || Working()) {
        // The run is still using the window: it closes when the run ends.
        m_closeDeferred = true;
        // caNone keeps the window; showState closes it once the run is idle.
        Action = caNone;
        return;
    }
    Action = caFree;
}

void TAlterarDbs::D1Change()
{
    // Without a workspace there is nothing to list.
    if (!m_run.WorkspaceAberto())
        return;
    m_run.setStartDate(D1->dateTime());
    m_run.listPending();
}

void TAlterarDbs::ChListAtualizadosClick()
{
    // The choice is stored even without a workspace.
    m_run.setOnlyPending(ChListAtualizados->isChecked());
    if (!m_run.WorkspaceAberto())
        return;
    m_run.listPending();
}

void TAlterarDbs::BexecClick(QObject *)
{
    // One run at a time.
    if (m_run.Running() || Working())
        return;
    // Nor during an installation or a build.
    if (BackgroundWork::anyRunning()) {
        ShowError({QStringLiteral("Aguarde o fim da atualização em andamento")});
        return;
    }
    if (!m_run.WorkspaceAberto()) {
        // Says that no workspace is open.
        m_run.prepare();
        return;
    }
    startRun();
}

void TAlterarDbs::startRun()
{
    // Everything the worker needs is read here, on the window's thread, and captured by value.
    const TD::WorkspaceNames names = D->workspaceNames();
    const AlterationRun::Selecao selecao = m_run.selecao();
    m_workStatus.clear();
    // UniqueConnection keeps a second run from connecting runEnded twice.
    connect(&m_work, &BackgroundWork::finished, this, &TAlterarDbs::runEnded, Qt::UniqueConnection);
    const QString site = D->Dir.ApDir();
    const bool restaurarEmFalha = ProgramSettings::restoreOnFailure();
    m_work.start([this, names, selecao, site, restaurarEmFalha](BackgroundWork &work) {
        // The run's own connections, made and closed on this thread.
        TD own;
        own.OpenWorkspace(names);
        AlterationRun run(own);
        run.usarSelecao(selecao);
        // Copies of the databases before they are altered.
        SiteSnapshots copias = SiteSnapshots::ofSite(site);
        // copias lives on the worker's stack for the whole run, so the pointer stays valid until
        // run returns.
        run.Copias = &copias;
        run.RestaurarEmFalha = restaurarEmFalha;
        run.ApontarListas();
        run.listPending();
        run.OnStateChanged = [&work, &run, this] {
            // The status text is taken on the worker when posting; the window only receives the
            // copied string.
            work.post([this, text = run.statusText()] {
                m_workStatus = text;
                showState();
            });
        };
        run.OnAlteracao = [&work, this](const AlteracaoResultado &feita) {
            work.post([this, indice = feita.indice] { showDone(indice); });
        };
        // The run polls this between alterations, which is where a stop takes effect.
        run.Interromper = [&work] { return work.stopRequested(); };
        run.run();
    });
    // Shows "Atualizando o banco de dados…" and disables the controls at once.
    showState();
}

void TAlterarDbs::showDone(int indice)
{
    if (!D || !D->Alteracoes.Active())
        return;
    // The rows as the run posted them, on the window's own connection.
    m_run.listPending();
    D->Alteracoes.Locate(QStringLiteral("Indice"), {indice});
}

void TAlterarDbs::runEnded()
{
    // A requested stop replaces whatever the worker last posted.
    if (m_work.stopRequested())
        m_workStatus = QStringLiteral("Atualização interrompida");
    if (D && m_run.WorkspaceAberto()) {
        guarded([this] {
            // A run over companies left the target's alias on the last
            // company's database: the window's connection follows it, as
            // the next run opens the alias again.
            if (D->CompanyList) {
                D->BaseAlteracoes.Close();
                D->BaseAlteracoes.Open();
                m_run.ApontarListas();
            }
            m_run.listPending();
        });
        ListarEmpresas();
    }
    showState();
    // Any error the worker's function raised is rethrown here, inside guarded, after the window is
    // up to date.
    guarded([this] { m_work.rethrowError(); });
}

void TAlterarDbs::BEnsaiarClick()
{
    if (m_run.Running() || !m_run.WorkspaceAberto()) {
        if (!m_run.WorkspaceAberto())
            m_run.prepare(); // says that no script is open
        return;
    }
    // The rehearsal gets the workspace's script, alias, catalog, database and company list, and
    // the current filter.
    RehearsalTarget target;
    target.script = D->WorkspaceScript;
    target.alias = D->BaseAlteracoes.AliasName();
    target.catalogo = D->Orvo_DataBase_Update.FileName();
    target.banco = D->BaseAlteracoes.FileName();
    target.empresas = D->CompanyList ? D->CompanyList->FileName() : QString();
    target.onlyPending = ChListAtualizados->isChecked();
    lEmpresa->setText(QStringLiteral("Ensaiando em cópias dos bancos de dados..."));
    lEmpresa->repaint();
    // The rehearsal runs on the window's thread; the window stays blocked until it returns.
    AlterationRehearsal ensaio(*D);
    RunReport relatorio;
    try {
        relatorio = ensaio.rehearse(target);
    } catch (...) {
        // On failure the status and list are restored before the error goes on.
        lEmpresa->setText(m_run.statusText());
        m_run.refresh();
        throw;
    }
    // The workspace was opened again: the list as it was.
    m_run.refresh();
    MostrarEnsaio(relatorio);
}

void TAlterarDbs::MostrarEnsaio(const RunReport &relatorio)
{
    QStringList linhas;
    for (const PassagemDaEmpresa &p : relatorio.passagens) {
        int falhas = 0;
        for (const AlteracaoResultado &a : p.alteracoes)
            falhas += a.alterado ? 0 : 1;
        // One line per company, e.g. 5 alterations with 2 failed gives "(3 de 5 alterações dariam
        // certo)".
        linhas << QStringLiteral("%1: %2 (%3 de %4 alterações dariam certo)")
                      .arg(p.empresa.isEmpty() ? QStringLiteral("(banco de dados aberto)") : p.empresa,
                           situacaoText(p, true))
                      .arg(p.alteracoes.size() - falhas)
                      .arg(p.alteracoes.size());
        for (const AlteracaoResultado &a : p.alteracoes)
            if (!a.alterado)
                linhas << QStringLiteral("    %1 %2: %3")
                              .arg(a.tabela, a.alteracao,
                                   a.erro.split(QLatin1Char('\r'), Qt::SkipEmptyParts).join(QStringLiteral(" / ")));
        for (const SchemaDifference &d : p.diferencas)
            linhas << QStringLiteral("    %1 %2 %3 %4").arg(kindText(d.kind), d.tabela, d.nome, changeText(d.change));
    }
    // A zero exit code means every alteration would succeed; otherwise the summary's failure count
    // is shown.
    const bool certo = relatorio.exitCode == 0;
    lEmpresa->setText(certo ? QStringLiteral("Ensaio: todas as alterações dariam certo")
                            : QStringLiteral("Ensaio: %1 alteração(ões) falhariam").arg(relatorio.resumo.comFalha));
    MemoEnsaio->setPlainText(linhas.join(QLatin1Char('\n')));
    GroupEnsaio->show();
}

void TAlterarDbs::BRestaurarClick()
{
    if (m_run.Running() || CbEmpresa->count() == 0)
        return;
    const QString empresa = CbEmpresa->currentData().toString();
    // The open database for an empty key or without a company list; otherwise DataBaseDir in the
    // company's section of the list.
    const QString banco = empresa.isEmpty() || !D->CompanyList
        ? D->BaseAlteracoes.FileName()
        : D->CompanyList->ReadString(empresa, QStringLiteral("DataBaseDir"));
    SiteSnapshots copias = SiteSnapshots::ofSite(D->Dir.ApDir());
    // An empty path lists nothing, not every copy.
    const QList<DatabaseSnapshot> lista = banco.isEmpty() ? QList<DatabaseSnapshot>() : copias.list(banco);
    const QString nome = empresa.isEmpty() ? banco : empresa;
    if (lista.isEmpty()) {
        ShowInfo({QStringLiteral("Não há cópia de segurança do banco de dados de %1.").arg(nome)});
        return;
    }
    // The list is oldest first, so the last entry is the newest copy.
    const DatabaseSnapshot &ultima = lista.back();
    if (!AskConfirm({QStringLiteral("Restaurar o banco de dados de %1 (%2) como estava em %3? O estado atual será "
                                    "guardado como cópia de segurança.")
                         .arg(nome, ultima.banco, ultima.quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))}))
        return;
    // The site lock is held until the function returns, through the restore.
    SiteLock site(D->Dir.ApDir());
    // Nothing of the program may hold the file while its pages go back.
    const bool aberto = D->BaseAlteracoes.FileName() == ultima.banco;
    if (aberto)
        D->BaseAlteracoes.CloseDataSets();
    db::TSession::dropKeptConnections(ultima.banco);
    // Restoring up to the copy's own time picks that copy; the current state is saved first.
    copias.restore(ultima.banco, ultima.quando);
    ShowInfo({QStringLiteral("Banco de dados de %1 restaurado como estava em %2.")
                  .arg(nome, ultima.quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))});
    m_run.refresh();
    MostrarHistorico();
}

void TAlterarDbs::BCanceClick(QObject *)
{
    // During a worker run the button only asks it to stop; otherwise the window's own run is
    // cancelled.
    if (Working()) {
        // Stops the run before its next alteration.
        m_work.requestStop();
        lEmpresa->setText(QStringLiteral("Interrompendo a atualização…"));
        BCance->setEnabled(false);
        return;
    }
    if (m_run.Running() || !m_run.WorkspaceAberto())
        return;
    m_run.cancel();
}

void TAlterarDbs::watchActivation()
{
    // The MDI area is connected to only once.
    if (m_watching)
        return;
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!sub || !sub->mdiArea())
        return;
    m_watching = true;
    // FormActivate runs each time this window's frame becomes the active subwindow.
    connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow *active) {
        if (active == sub)
            guarded([this] { FormActivate(); });
    });
}

bool TAlterarDbs::event(QEvent *e)
{
    if (e->type() == QEvent::ParentChange) {
        // The parent is handled first, so watchActivation sees the new MDI frame.
        const bool handled = MdiChildForm::event(e);
        watchActivation();
        return handled;
    }
    // A window of its own (no MDI frame) is activated as a top-level one.
    if (e->type() == QEvent::WindowActivate && !qobject_cast<QMdiSubWindow *>(parentWidget()))
        guarded([this] { FormActivate(); });
    return MdiChildForm::event(e);
}

} // namespace orvo
