#include "package/TAtArquivos.h"

#include "ui/CommonDialogs.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvo {

namespace {

constexpr int kBarRange = 1000;

QString dataSize(qint64 bytes)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Marks the window busy for the length of an installation.
class InstallingFlag {
public:
    explicit InstallingFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~InstallingFlag() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

QString installProgressText(const InstallProgress &progress)
{
    return QStringLiteral("%1 de %2 itens · %3 de %4 descompactados")
        .arg(progress.itemsPlaced)
        .arg(progress.itemsTotal)
        .arg(dataSize(progress.bytesUnpacked), dataSize(progress.bytesTotal));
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
    PbProgresso->setFormat(installProgressText({}));
    PbProgresso->setMinimumWidth(360);

    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(LStatus);
    row->addWidget(PbProgresso, 1);

    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Panel1);
}

TAtArquivos::~TAtArquivos() = default;

void TAtArquivos::showProgress(const InstallProgress &progress)
{
    // Half the bar for the bytes unpacked, half for the items placed.
    double done = 0;
    if (progress.bytesTotal > 0)
        done += 0.5 * double(progress.bytesUnpacked) / double(progress.bytesTotal);
    else if (progress.itemsTotal > 0 && progress.itemsPlaced > 0)
        done += 0.5;
    if (progress.itemsTotal > 0)
        done += 0.5 * double(progress.itemsPlaced) / double(progress.itemsTotal);
    PbProgresso->setValue(qBound(0, int(done * kBarRange), kBarRange));
    PbProgresso->setFormat(installProgressText(progress));
}

void TAtArquivos::InstallPackage(const QString &package)
{
    if (!D)
        return;
    if (m_installing) {
        ShowError({QStringLiteral("Aguarde o fim da atualização em andamento")});
        return;
    }
    InstallingFlag flag(m_installing);
    LStatus->setText(QStringLiteral("Estado"));
    showProgress({});

    PackageInstaller installer(*D);
    installer.OnStatus = [this](const QString &text) {
        LStatus->setText(text);
        LStatus->repaint();
    };
    installer.OnProgress = [this](const InstallProgress &progress) { showProgress(progress); };
    installer.OnAlterationRun = OnAlterationRun;
    struct KeepResult {
        TAtArquivos &window;
        PackageInstaller &installer;
        ~KeepResult() { window.m_last = installer.result(); }
    } keep{*this, installer};
    installer.install(package);
}

void TAtArquivos::FormClose(TCloseAction &Action)
{
    Action = m_installing ? caNone : caFree;
}

} // namespace orvo
