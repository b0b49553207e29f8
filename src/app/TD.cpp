/*
 * Sets up the data module: the open dialog's title, suffix and five filters, the company list
 * dropped on creation and destruction, and the build-workstation test that chooses where the
 * dialog starts. The DispatchWindows defaults do nothing, so a dispatch with no windows set does
 * nothing. prepareOpenDialog rewrites Abre's folder and filter index, so it runs before each use
 * of the dialog.
 */
#include "app/TD.h"

#include "lib/BuildFromCodes.h"
#include "lib/PathNames.h"

#include <array>

namespace orvo {

// Null until it is set at start-up; callers check it before use.
TD *D = nullptr;

// Empty defaults: a subclass overrides only the windows it opens.
DispatchWindows::~DispatchWindows() = default;
void DispatchWindows::openScriptEditor(const QString &) {}
void DispatchWindows::openPackageInstaller(const QString &) {}
void DispatchWindows::openAlterationRun() {}
void DispatchWindows::installReportPackage(const QString &) {}

namespace {

// The build workstation's disk serial, kept as codes rather than as text.
constexpr std::array<qint32, 30> kWorkstationSerial = {
    0x3530, 0x2E30, 0x4130, 0x7F30, 0x1230, 0x6E30, 0x0930, 0x5530, 0x2230, 0x3C30,
    0x4D30, 0x1730, 0x6A30, 0x2830, 0x5F30, 0x0330, 0x7730, 0x1B30, 0x4430, 0x6630,
    0x3930, 0x2C30, 0x5334, 0x1D46, 0x2B35, 0x6432, 0x0F35, 0x4736, 0x3234, 0x7846,
};

} // namespace

QString buildWorkstationSerial()
{
    // Built from the code table on every call rather than kept as text.
    return BuildFromCodes(kWorkstationSerial);
}

TD::TD(QObject *parent) : QObject(parent)
{
    Abre.title = QStringLiteral("Abrir");
    Abre.defaultSuffix = QStringLiteral("upd");
    Abre.filters = {
        {QStringLiteral("Script Atualizações"), QStringLiteral("*.upd")},
        {QStringLiteral("Arquivo de Atualizações"), QStringLiteral("*.OrvoSupd")},
        {QStringLiteral("DataBase Update"), QStringLiteral("*.dbu")},
        {QStringLiteral("Atualizacao Relatorios"), QStringLiteral("*.orvor")},
        {QStringLiteral("Todos os Arquivos"), QStringLiteral("*.*")},
    };
    Abre.filterIndex = 1;
    DataModuleCreate();
}

TD::~TD()
{
    DataModuleDestroy();
}

void TD::DataModuleCreate()
{
    // The company list starts empty; the package installer sets it later.
    CompanyList.reset();
}

void TD::DataModuleDestroy()
{
    CompanyList.reset();
}

bool TD::isBuildWorkstation() const
{
    // Any other disk serial means this is not the workstation.
    return Disk.DiskSerial() == buildWorkstationSerial();
}

const OpenFileRequest &TD::prepareOpenDialog()
{
    const QString updBase = Dir.ApDir() + QStringLiteral("/Upd_Base");
    const QString scripts = updBase + QStringLiteral("/Scripts");
    // Created before the dialog opens, so both possible start folders exist.
    ForceDirectories(scripts);
    if (isBuildWorkstation()) {
        // On the workstation, filter 1 ("*.upd") in Upd_Base/Scripts; elsewhere, filter 2
        // ("*.OrvoSupd") in Upd_Base.
        Abre.filterIndex = 1;
        Abre.initialFolder = scripts;
    } else {
        Abre.filterIndex = 2;
        Abre.initialFolder = updBase;
    }
    return Abre;
}

} // namespace orvo
