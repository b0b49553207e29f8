/*
 * Shows a package installation running on a worker thread and reports its end. InstallPackage
 * closes the workspace, then starts the work with a data module of its own. The installer's
 * status, progress and placed-file callbacks run on the worker, so each one posts its update to
 * the window's thread, where LStatus, PbProgresso and MemoResumo change. The result reaches m_last
 * the same way, and the finished signal runs installEnded. installEnded reads m_last, may reopen
 * the workspace for the alteration run, and shows the outcome.
 */
#include "package/TAtArquivos.h"

#include "platform/IniFile.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvo {

namespace {

// The bar counts in thousandths of the whole work, so showProgress can split it into fractions.
constexpr int kBarRange = 1000;

// Uses Brazilian separators, one decimal and the traditional binary units, as in "1,2 MB".
QString dataSize(qint64 bytes)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

QString installProgressText(const InstallProgress &progress)
{
    // The int args fill %1 and %2, and the two-string arg fills %3 and %4 in one pass.
    return QStringLiteral("%1 de %2 itens · %3 de %4 descompactados")
        .arg(progress.itemsPlaced)
        .arg(progress.itemsTotal)
        .arg(dataSize(progress.bytesUnpacked), dataSize(progress.bytesTotal));
}

QString placedFileText(const PlacedFile &placed)
{
    switch (placed.kind) {
    case PlacedFile::Program:
        return QStringLiteral("Programa: ") + placed.destination;
    case PlacedFile::DatabaseScript:
        return QStringLiteral("Script de banco de dados: ") + placed.destination;
    case PlacedFile::Report:
        return QStringLiteral("Relatório: ") + placed.destination;
    case PlacedFile::CompanyCopy:
        return QStringLiteral("Cópia na empresa: ") + placed.destination;
    case PlacedFile::Library:
        return QStringLiteral("Biblioteca: ") + placed.destination;
    case PlacedFile::Unpacked:
        break;
    }
    // Unpacked, and any kind not listed above, is shown as unpacked.
    return QStringLiteral("Descompactado: ") + placed.destination;
}

TAtArquivos::TAtArquivos(QWidget *parent) : MdiChildForm(parent)
{
    setObjectName(QStringLiteral("AtArquivos"));
    setWindowTitle(QStringLiteral("Atualizar Arquivos"));
    setDesignSize(720, 120);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);

    LStatus = new QLabel(QStringLiteral("Estado"), Panel1);
    LStatus->setObjectName(QStringLiteral("LStatus"));
    QFont bold = LStatus->font();
    bold.setBold(true);
    LStatus->setFont(bold);
    LStatus->setMinimumWidth(260);

    PbProgresso = new QProgressBar(Panel1);
    PbProgresso->setObjectName(QStringLiteral("PbProgresso"));
    PbProgresso->setRange(0, kBarRange);
    PbProgresso->setValue(0);
    PbProgresso->setTextVisible(true);
    // Before any progress arrives, the text comes from a default-constructed progress.
    PbProgresso->setFormat(installProgressText({}));
    PbProgresso->setMinimumWidth(360);

    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(LStatus);
    row->addWidget(PbProgresso, 1);

    MemoResumo = new QPlainTextEdit(this);
    MemoResumo->setObjectName(QStringLiteral("MemoResumo"));
    MemoResumo->setReadOnly(true);
    MemoResumo->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoResumo->setPlaceholderText(QStringLiteral("Os arquivos instalados e seus destinos aparecem aqui."));

    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fill->addWidget(Panel1);
    fill->addWidget(MemoResumo, 1);

    // Each end of the work, whether it succeeded, failed or was stopped, goes through installEnded
    // on the window's thread.
    connect(&m_work, &BackgroundWork::finished, this, guard([this](auto &&...) { installEnded(); }));
}

TAtArquivos::~TAtArquivos()
{
    // Disconnecting first keeps installEnded from running on a window being destroyed. Stopping
    // and waiting lets the worker, whose callbacks capture this, end before the members go.
    disconnect(&m_work, nullptr, this, nullptr);
    m_work.requestStop();
    m_work.waitForEnd();
}

void TAtArquivos::showPlaced(const PlacedFile &placed)
{
    MemoResumo->appendPlainText(placedFileText(placed));
}

void TAtArquivos::showProgress(const InstallProgress &progress)
{
    // Half the bar for the bytes unpacked, half for the items placed.
    double done = 0;
    // Example: 100 of 200 bytes gives 0.25, and 1 of 4 items adds 0.125, for 375 of 1000. With
    // nothing to unpack, the byte half counts as done once an item is placed.
    if (progress.bytesTotal > 0)
        done += 0.5 * double(progress.bytesUnpacked) / double(progress.bytesTotal);
    else if (progress.itemsTotal > 0 && progress.itemsPlaced > 0)
        done += 0.5;
    if (progress.itemsTotal > 0)
        done += 0.5 * double(progress.itemsPlaced) / double(progress.itemsTotal);
    // The clamp keeps the value within the bar even when the counts pass their totals.
    PbProgresso->setValue(qBound(0, int(done * kBarRange), kBarRange));
    PbProgresso->setFormat(installProgressText(progress));
}

void TAtArquivos::InstallPackage(const QString &package)
{
    if (!D)
        return;
    // Refused both when this window is installing and when other background work is running
    // anywhere.
    if (Installing() || BackgroundWork::anyRunning()) {
        ShowError({QStringLiteral("Aguarde o fim da atualização em andamento")});
        return;
    }
    LStatus->setText(QStringLiteral("Estado"));
    MemoResumo->clear();
    showProgress({});
    // Resets the previous result, so a failure that ends before any result is posted does not show
    // the old one.
    m_last = PackageInstallation();
    m_last.package = package;
    // The files of the workspace may be replaced: the window thread's
    // connections to them are closed first.
    D->CloseWorkspace();
    m_work.start([this, package](BackgroundWork &work) {
        // The installation's own data module and connections.
        TD own;
        // The installer gets only the worker's own TD, never the window thread's D.
        PackageInstaller installer(own);
        installer.OnStatus = [this, &work](const QString &text) {
            work.post([this, text] { LStatus->setText(text); });
        };
        installer.OnProgress = [this, &work](const InstallProgress &progress) {
            work.post([this, progress] { showProgress(progress); });
        };
        installer.OnPlaced = [this, &work](const PlacedFile &placed) {
            work.post([this, placed] { showPlaced(placed); });
        };
        // The run itself starts on the window's thread, after the end.
        installer.OnAlterationRun = [] {};
        installer.Interromper = [&work] { return work.stopRequested(); };
        // Its destructor runs when install returns, and also when install leaves by an exception.
        // Either way the partial result is posted to m_last.
        struct KeepResult {
            TAtArquivos &window;
            BackgroundWork &work;
            PackageInstaller &installer;
            ~KeepResult()
            {
                work.post([w = &window, result = installer.result()] { w->m_last = result; });
            }
        } keep{*this, work, installer};
        installer.install(package);
    });
}

void TAtArquivos::installEnded()
{
    // What the installation found, as far as it came, for the windows: the
    // package's script and the company list.
    if (D && !m_last.scriptFile.isEmpty())
        D->ScriptFileName = m_last.scriptFile;
    if (D && !m_last.companyList.isEmpty())
        D->CompanyList = std::make_unique<IniFile>(m_last.companyList);
    // Reaching this point, the status already includes what was reported as far as the work came.
    if (m_work.succeeded()) {
        if (m_last.alterationRun && OnAlterationRun && D) {
            LStatus->setText(QStringLiteral("Arquivos atualizados; alterando os bancos de dados"));
            // The workspace of the package's script and its company list,
            // on the window thread's data module.
            D->OpenWorkspace(m_last.scriptFile);
            // Runs only after the workspace has been opened on the package's script.
            OnAlterationRun();
        } else {
            LStatus->setText(QStringLiteral("Arquivos atualizados"));
        }
        return;
    }
    if (m_work.stopRequested())
        LStatus->setText(QStringLiteral("Atualização interrompida"));
    else
        LStatus->setText(QStringLiteral("Atualização não concluída"));
    // The bar shows what was done; its text says it stopped.
    PbProgresso->setFormat(PbProgresso->format() + QStringLiteral(" · não concluída"));
    // Passes the work's error on last, after the status line and the bar already show the end.
    m_work.rethrowError();
}

void TAtArquivos::FormClose(TCloseAction &Action)
{
    // caNone keeps the window open while the worker runs; otherwise the window is freed.
    Action = Installing() ? caNone : caFree;
}

} // namespace orvo
