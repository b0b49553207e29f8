/*
 * Edits the item list of an update script and builds a package from it. The grid Arquivos always
 * ends in one empty row for typing. LoadScript, AddFileRow and ArquivosCellChanged keep that row
 * in place, with signals blocked while rows are filled, so their own changes do not re-enter
 * ArquivosCellChanged. "Salvar" passes rows() to saveScriptItems. "Copiar" copies the rows,
 * destination, script, package name and drive into a worker that builds with its own TD and posts
 * progress back. buildEnded re-enables the controls, reopens the workspace and carries out a close
 * deferred while building.
 */
#include "package/TGerarArquivos.h"

#include "package/ScriptEditorGlyphs.h"
#include "platform/TOrvoDiskInfo.h"
#include "signing/SigningSettings.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "ui/OrvoDisable.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace orvo {

namespace {

// Column order in the grid; it also indexes kColumnWidths.
enum Column { ColArquivo, ColReplicar, ColTmpData, ColDllDir, ColumnCount };

constexpr int kColumnWidths[ColumnCount] = {456, 33, 55, 64};
// The minimum row height; a taller font raises it, for example a 16-pixel font gives 20.
constexpr int kRowHeight = 15;

QString copyDataSize(qint64 bytes)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

TGerarArquivos::TGerarArquivos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GerarArquivos"));
    setWindowTitle(QStringLiteral("Gerar Arquivo de Atualizacao"));
    // Maximised however it is opened (the menu, a script from a file
    // manager), as the other windows of the program.
    setWindowState(Qt::WindowMaximized);

    // Each button is 72 by 60 with its glyph above the caption, the glyph's own size kept.
    auto makeButton = [this](const char *name, const QString &caption, const QPixmap &glyph) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setIcon(QIcon(glyph));
        button->setIconSize(glyph.size());
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(72, 60);
        return button;
    };
    BCopiar = makeButton("BCopiar", QStringLiteral("C&opiar"), packageGlyph());
    BAddList = makeButton("BAddList", QStringLiteral("A&rquivo"), addFileGlyph());
    BAddList->setToolTip(QStringLiteral("Adicionar Novo Arquivo"));
    BSalva = makeButton("BSalva", QStringLiteral("Sal&var"), saveGlyph());
    // Disabled until FormCreate enables them.
    BCopiar->setEnabled(false);
    BAddList->setEnabled(false);

    Label1 = new QLabel(QStringLiteral("Dest&ino"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CbDestino = new QComboBox(this);
    CbDestino->setObjectName(QStringLiteral("CbDestino"));
    // A destination typed in is used as it stands but is not added to the list (NoInsert).
    CbDestino->setEditable(true);
    CbDestino->setInsertPolicy(QComboBox::NoInsert);
    CbDestino->addItems({defaultPackageDestination(), QStringLiteral("D:"), QStringLiteral("E:")});
    CbDestino->setCurrentText(defaultPackageDestination());
    CbDestino->setMinimumWidth(380);
    Label1->setBuddy(CbDestino);

    LChave = new QLabel(QStringLiteral("Assinar co&m"), this);
    LChave->setObjectName(QStringLiteral("LChave"));
    EdChave = new QLineEdit(this);
    EdChave->setObjectName(QStringLiteral("EdChave"));
    EdChave->setPlaceholderText(QStringLiteral("chave secreta (.key); vazio: pacote sem assinatura"));
    EdChave->setToolTip(QStringLiteral("Chave com que \"Copiar\" assina o pacote"));
    LChave->setBuddy(EdChave);
    BChave = new QToolButton(this);
    BChave->setObjectName(QStringLiteral("BChave"));
    BChave->setText(QStringLiteral("..."));
    BChave->setToolTip(QStringLiteral("Escolher a chave secreta"));

    // Starts with one row, the empty row for typing.
    Arquivos = new QTableWidget(1, ColumnCount, this);
    Arquivos->setObjectName(QStringLiteral("Arquivos"));
    Arquivos->verticalHeader()->hide(); // no fixed column
    Arquivos->verticalHeader()->setMinimumSectionSize(kRowHeight);
    // The grid's row height, or the font's when that is taller.
    Arquivos->verticalHeader()->setDefaultSectionSize(std::max(kRowHeight, fontMetrics().height() + 4));
    for (int c = 0; c < ColumnCount; ++c)
        Arquivos->setColumnWidth(c, kColumnWidths[c]);
    Arquivos->horizontalHeader()->setStretchLastSection(false);
    Arquivos->setShowGrid(true);
    Arquivos->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Arquivos->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key typed on a cell starts editing it, so a path can be typed straight into the last
    // row.
    Arquivos->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    Arquivos->setWordWrap(false);
    // The arrows walk the cells; Tab goes on to the other controls, so that
    // the buttons and the destination stay within the keyboard's reach.
    Arquivos->setTabKeyNavigation(false);

    PbCopia = new QProgressBar(this);
    PbCopia->setObjectName(QStringLiteral("PbCopia"));
    // Thousandths of the bytes to copy, as set by the build's progress callback.
    PbCopia->setRange(0, 1000);
    PbCopia->setTextVisible(true);
    PbCopia->hide(); // shown by the first "Copiar"

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(BCopiar);
    buttons->addWidget(BAddList);
    buttons->addWidget(BSalva);
    buttons->addStretch();
    // The destination, and below it the signing key, in one column.
    auto *fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(CbDestino, 0, 1, 1, 2);
    fields->addWidget(LChave, 1, 0);
    fields->addWidget(EdChave, 1, 1);
    fields->addWidget(BChave, 1, 2);
    fields->setColumnStretch(1, 1);
    auto *right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(Arquivos, 1);
    right->addWidget(PbCopia);
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addLayout(buttons);
    main->addLayout(right, 1);

    connect(BCopiar, &QToolButton::clicked, this, guard([this](auto &&...) { BCopiarClick(); }));
    connect(BAddList, &QToolButton::clicked, this, guard([this](auto &&...) { BAddListClick(); }));
    connect(BSalva, &QToolButton::clicked, this, guard([this](auto &&...) { BSalvaClick(); }));
    connect(BChave, &QToolButton::clicked, this, guard([this](auto &&...) { BChaveClick(); }));
    connect(EdChave, &QLineEdit::editingFinished, this, guard([this] { EdChaveEditingFinished(); }));
    connect(Arquivos, &QTableWidget::cellChanged, this,
            guard([this](int row, int column) { ArquivosCellChanged(row, column); }));

    // Each end of a build goes through buildEnded on the window's thread.
    connect(&m_work, &BackgroundWork::finished, this, guard([this](auto &&...) { buildEnded(); }));

    // Runs FormCreate inside guarded, as the buttons' handlers run inside guard.
    guarded([this] { FormCreate(); });
}

TGerarArquivos::~TGerarArquivos()
{
    // The finished signal is disconnected first, so buildEnded cannot run during destruction. The
    // worker's callbacks capture this, so it is stopped and waited for before the members go.
    disconnect(&m_work, nullptr, this, nullptr);
    m_work.requestStop();
    m_work.waitForEnd();
}

QSize TGerarArquivos::sizeHint() const
{
    return {760, 420};
}

void TGerarArquivos::FormCreate()
{
    if (D)
        D->Disk.SetDrive(driveOfPath(D->Dir.ApDir()));
    // With true, the two buttons are enabled again, the opposite of the false passed while
    // building.
    OrvoDisable({BCopiar, BAddList}, true);
    Arquivos->setHorizontalHeaderLabels(
        {QStringLiteral("Arquivo"), QStringLiteral("Replicar"), QStringLiteral("TmpData"), QStringLiteral("DllDir")});
    // Shows the key kept in the settings.
    EdChave->setText(SigningSettings::secretKeyFile());
}

void TGerarArquivos::BChaveClick()
{
    OpenFileRequest request;
    request.title = QStringLiteral("Chave secreta de assinatura");
    // Opens the dialog in the folder of the key already entered.
    request.initialFolder = QFileInfo(EdChave->text()).absolutePath();
    request.filters = {{QStringLiteral("Chave secreta (*.key)"), QStringLiteral("*.key")},
                       {QStringLiteral("Todos os arquivos (*)"), QStringLiteral("*")}};
    const std::optional<QString> chosen = ui().chooseOpenFile(request);
    if (!chosen)
        return;
    EdChave->setText(*chosen);
    // setText does not emit editingFinished, so the settings are updated here directly.
    EdChaveEditingFinished();
}

void TGerarArquivos::EdChaveEditingFinished()
{
    const QString path = EdChave->text().trimmed();
    // Writes the settings only when the trimmed path differs from the stored one.
    if (path != SigningSettings::secretKeyFile())
        SigningSettings::setSecretKeyFile(path);
}

QString TGerarArquivos::cell(int row, int column) const
{
    const QTableWidgetItem *item = Arquivos->item(row, column);
    // Cells never filled have no item, and read as empty strings.
    return item ? item->text() : QString();
}

void TGerarArquivos::setCell(int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = Arquivos->item(row, column))
        item->setText(text);
    else
        Arquivos->setItem(row, column, new QTableWidgetItem(text));
}

void TGerarArquivos::appendEmptyRow()
{
    // Blocks the grid's signals while the row is added, so ArquivosCellChanged does not react to
    // it.
    const QSignalBlocker quiet(Arquivos);
    Arquivos->insertRow(Arquivos->rowCount());
}

ScriptItems TGerarArquivos::rows() const
{
    ScriptItems out;
    for (int r = 0; r < Arquivos->rowCount(); ++r)
        out.push_back({cell(r, ColArquivo), cell(r, ColReplicar), cell(r, ColTmpData), cell(r, ColDllDir)});
    return out;
}

void TGerarArquivos::LoadScript(const QString &path)
{
    const UpdateScript script = UpdateScript::load(path);
    if (D)
        D->PackageName = script.CompatedFileName;
    // Which script is open.
    setWindowTitle(QStringLiteral("Gerar Arquivo de Atualizacao - ") + QFileInfo(path).fileName());
    // Blocked while filling, so setting each path does not run ArquivosCellChanged and add rows.
    const QSignalBlocker quiet(Arquivos);
    Arquivos->clearContents();
    // clearContents keeps the row count; this sets it to one row per item plus the typing row. For
    // example, 3 items give 4 rows, with row 3 empty.
    Arquivos->setRowCount(int(script.Items.size()) + 1);
    for (int r = 0; r < int(script.Items.size()); ++r) {
        const ScriptItem &item = script.Items[std::size_t(r)];
        setCell(r, ColArquivo, item.Arquivo);
        setCell(r, ColReplicar, item.Replicar);
        setCell(r, ColTmpData, item.TmpDataBase);
        setCell(r, ColDllDir, item.DllDir);
    }
}

void TGerarArquivos::AddFileRow(const QString &path)
{
    // A full list is reported before the grid changes.
    checkRoomForScriptItem(rows());
    int last = Arquivos->rowCount() - 1;
    // The path goes into the last row only when that row is empty. Otherwise, or with no rows at
    // all, a new empty row is added first.
    if (last < 0 || !cell(last, ColArquivo).isEmpty()) {
        appendEmptyRow();
        ++last;
    }
    {
        // Blocked so that ArquivosCellChanged does not add a second empty row after this one.
        const QSignalBlocker quiet(Arquivos);
        setCell(last, ColArquivo, path);
    }
    appendEmptyRow();
}

// Typing a path into the empty last row makes it an item: a new empty row
// follows, unless the list is full.
void TGerarArquivos::ArquivosCellChanged(int row, int column)
{
    // Only a path typed into the last row counts; other cells and emptied paths leave the rows as
    // they are.
    if (column != ColArquivo || row != Arquivos->rowCount() - 1 || cell(row, column).isEmpty())
        return;
    // The typed path is already counted, so going over MaxItems means this row is one too many.
    // For example, MaxItems items plus the new one.
    if (countScriptItems(rows()) > UpdateScript::MaxItems) {
        {
            const QSignalBlocker quiet(Arquivos);
            setCell(row, column, QString());
        }
        // With the cell cleared, the count is back at MaxItems, so this check reports the full
        // list.
        checkRoomForScriptItem(rows()); // the message
    }
    appendEmptyRow();
}

void TGerarArquivos::BAddListClick()
{
    if (!D)
        return;
    // Checked before the dialog, so a full list is refused before any file is chosen.
    checkRoomForScriptItem(rows());
    // The shared open dialog, on its report-package filter.
    D->Abre.filterIndex = 4;
    const std::optional<QString> chosen = ui().chooseOpenFile(D->Abre);
    if (!chosen)
        return;
    // After the choice, an exact duplicate path is refused and the room is checked again.
    checkNewScriptItem(rows(), *chosen);
    AddFileRow(*chosen);
}

void TGerarArquivos::BSalvaClick()
{
    if (!D)
        return;
    // Saving needs a script, because the rows are written into the open script file.
    if (D->ScriptFileName.isEmpty())
        FailWith({QStringLiteral("Nenhum script de atualização aberto")});
    saveScriptItems(D->ScriptFileName, rows());
}

void TGerarArquivos::BCopiarClick()
{
    if (!D)
        return;
    if (Building() || BackgroundWork::anyRunning()) {
        ShowError({QStringLiteral("Aguarde o fim da atualização em andamento")});
        return;
    }
    // The key is read before anything is built: a wrong passphrase leaves
    // the old package as it was.
    std::optional<SecretKey> signingKey;
    const QString key = EdChave->text().trimmed();
    // Only packages going to an archive destination are signed; a plain copy to a drive is not,
    // even with a key entered.
    if (!key.isEmpty() && isArchiveDestination(CbDestino->currentText()))
        signingKey = loadSecretKeyAsking(key);
    // Locks the controls that could change the rows or the key during the build; buildEnded
    // enables them again.
    OrvoDisable({BCopiar, BAddList, BSalva, BChave, EdChave}, false);
    PbCopia->setValue(0);
    PbCopia->setFormat(QStringLiteral("Copiando…"));
    PbCopia->show();
    // The files of the workspace may be packed: closed on this thread for
    // the build, opened again afterwards.
    D->CloseWorkspace();
    // Everything the worker needs is copied here, so it reads no widget and not D.
    m_work.start([this, signingKey, items = rows(), destination = CbDestino->currentText(), script = D->ScriptFileName,
                  package = D->PackageName, drive = driveOfPath(D->Dir.ApDir())](BackgroundWork &work) {
        TD own;
        own.ScriptFileName = script;
        own.PackageName = package;
        own.Disk.SetDrive(drive);
        PackageBuilder builder(own);
        // The build runs on its own TD, not on the workspace, which stays closed meanwhile.
        builder.SetUsesWorkspace(false);
        if (signingKey)
            builder.SetSigningKey(*signingKey);
        builder.OnProgress = [this, &work](qint64 done, qint64 total) {
            work.post([this, done, total] {
                // Example: 512 of 2048 bytes sets 250. A zero total shows a full bar.
                PbCopia->setValue(total > 0 ? int(1000 * done / total) : 1000);
                PbCopia->setFormat(QStringLiteral("%1 de %2").arg(copyDataSize(done), copyDataSize(total)));
            });
        };
        builder.Interromper = [&work] { return work.stopRequested(); };
        const PackageBuild build = builder.build(items, destination);
        // Posted only when build returns normally; after a failure, m_lastBuild keeps the previous
        // build.
        work.post([this, build] { m_lastBuild = build; });
    });
}

void TGerarArquivos::buildEnded()
{
    OrvoDisable({BCopiar, BAddList, BSalva, BChave, EdChave}, true);
    if (!m_work.succeeded())
        PbCopia->setFormat(
            PbCopia->format()
            + (m_work.stopRequested() ? QStringLiteral(" · interrompida") : QStringLiteral(" · não concluída")));
    if (D && !D->ScriptFileName.isEmpty())
        guarded([] { D->OpenWorkspace(D->ScriptFileName); });
    // std::exchange reads the flag and clears it, so a deferred close is carried out once.
    if (std::exchange(m_closeDeferred, false)) {
        // The MDI frame, whose close frees the window with it.
        QWidget *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
        // Queued, so the close runs after this handler returns, when the work no longer counts as
        // running.
        QMetaObject::invokeMethod(frame ? frame : this, &QWidget::close, Qt::QueuedConnection);
    }
    // The build's error is passed on last, after the controls and the workspace are back.
    m_work.rethrowError();
}

void TGerarArquivos::closeEvent(QCloseEvent *event)
{
    // While building, the close is ignored and remembered; buildEnded closes the window
    // afterwards.
    if (Building()) {
        m_closeDeferred = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace orvo
