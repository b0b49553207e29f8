#include "package/PackageInstaller.h"

#include "archive/TArchiver.h"
#include "db/EngineConfig.h"
#include "package/ClosesArchive.h"
#include "package/CompactExtractFile.h"
#include "package/CompactReservation.h"
#include "package/CopyFileStamped.h"
#include "package/InstallFolders.h"
#include "package/PathLevels.h"
#include "package/ReplicateFile.h"
#include "package/UpdateScript.h"
#include "platform/IniFile.h"
#include "platform/PathNames.h"
#include "platform/ScopedEnvironmentVariable.h"
#include "platform/SiteLock.h"
#include "signing/PackageTrustCheck.h"
#include "ui/CommonDialogs.h"
#include "workspace/TD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace orvo {

namespace {

const QString kVersionFile = QStringLiteral("Dados.ver");
const QString kScriptExtension = QStringLiteral(".upd");

// Compact's extraction handlers belong to the installer for one pass; they
// are put back however the pass ends.
class PassHandlers {
public:
    explicit PassHandlers(TArchiver &archive)
        : m_archive(archive), m_filter(archive.OnExtractFile), m_extracted(archive.OnFileExtracted)
    {
    }
    ~PassHandlers()
    {
        m_archive.OnExtractFile = m_filter;
        m_archive.OnFileExtracted = m_extracted;
    }

private:
    TArchiver &m_archive;
    TCustomExtractor::ExtractFileEvent m_filter;
    TCustomExtractor::FileExtractedEvent m_extracted;
};

// The files of a folder (not its subfolders).
QFileInfoList filesOf(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What an earlier installation left in U that the checks of this one read:
// its version file, its scripts, a report package's description.
void removeEarlierControlFiles(const QString &u)
{
    removeFileIgnoringCase(u, kVersionFile);
    removeFileIgnoringCase(u, QStringLiteral("DadosReport.txt"));
    for (const QFileInfo &file : filesOf(u))
        if (ExtractFileExt(file.fileName()) == kScriptExtension)
            QFile::remove(file.filePath());
}

// A is this package's alone: files of an earlier package are removed, so
// that a file this package lacks is never placed from there. A link in A's
// place is replaced by a real folder, never followed.
void prepareApplicationFolder(const QString &a)
{
    if (QFileInfo(a).isSymLink())
        QFile::remove(a);
    if (!ForceDirectories(a))
        FailWith({QStringLiteral("Não foi possível criar a pasta ->"), a});
    for (const QFileInfo &file : filesOf(a))
        QFile::remove(file.filePath());
}

// Packages carry Windows attributes, which have no execute permission: the
// program placed in B would not run, and an update would take that
// permission from the program it replaces. Whoever may read it may run it.
void makeRunnable(const QString &program)
{
    QFile::Permissions permissions = QFile::permissions(program);
    if (permissions & QFileDevice::ReadOwner)
        permissions |= QFileDevice::ExeOwner;
    if (permissions & QFileDevice::ReadUser)
        permissions |= QFileDevice::ExeUser;
    if (permissions & QFileDevice::ReadGroup)
        permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        permissions |= QFileDevice::ExeOther;
    QFile::setPermissions(program, permissions);
}

// The names a script gives the installer for its own folders are bare names:
// the catalogue DataBaseUpdate (a file in Upd_Base/Scripts), each item's
// file name and, for an item to replicate, the name of its folder.
void checkScriptNames(const UpdateScript &script)
{
    if (!script.DataBaseUpdate.isEmpty() && !isBareFileName(script.DataBaseUpdate))
        FailWith({QStringLiteral("Nome de catálogo inválido no script (DataBaseUpdate) ->"), script.DataBaseUpdate});
    for (const ScriptItem &item : script.Items) {
        const QString folder = LastPathElement(StripPathLevels(item.Arquivo, 1));
        if (!isBareFileName(ExtractFileName(item.Arquivo))
            || (item.Replicar == QLatin1String("S") && (folder == QLatin1String(".") || folder == QLatin1String(".."))))
            FailWith({QStringLiteral("Nome de arquivo inválido no script ->"), item.Arquivo});
    }
}

} // namespace

bool isApplicationName(const QString &name)
{
    return isBareFileName(name);
}

PackageInstaller::PackageInstaller(TD &data) : m_data(data)
{
}

void PackageInstaller::setStatus(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
    ui().status(text);
    ui().processEvents();
}

void PackageInstaller::reportProgress()
{
    if (OnProgress)
        OnProgress(m_progress);
}

void PackageInstaller::place(PlacedFile::Kind kind, const QString &item, const QString &destination)
{
    PlacedFile placed{kind, item, destination};
    m_result.placed.push_back(placed);
    if (OnPlaced)
        OnPlaced(placed);
}

void PackageInstaller::extractPass(const QString &package, const QString &folder)
{
    TArchiver &compact = m_data.Compact;
    PassHandlers handlers(compact);
    ClosesArchive closes(compact); // first out: closed before the handlers go back
    compact.OnExtractFile = [this](TCustomExtractor &, const TFileEntry &entry, QString &destPath, bool &accept) {
        CompactExtractFile(m_data, entry, destPath, accept);
    };
    compact.OnFileExtracted = [this](TCustomExtractor &, const TFileEntry &entry, const QString &) {
        if (!m_data.ExtractingAppFiles)
            return;
        m_progress.bytesUnpacked += entry.Size;
        reportProgress();
    };
    compact.SetFileName(package);
    compact.Open();
    if (m_data.ExtractingAppFiles) {
        // The bytes this pass is to unpack: every file but the scripts.
        for (const TFileEntry &entry : compact.ListFiles())
            if (!entry.IsEmptyFolder() && ExtractFileExt(entry.Name) != kScriptExtension)
                m_progress.bytesTotal += entry.Size;
        reportProgress();
    }
    compact.SetExtractPath(folder);
    compact.ExtractFiles();
    compact.Close();
}

void PackageInstaller::checkVersion()
{
    const QString path = findFileIgnoringCase(m_result.unpackFolder, kVersionFile);
    if (!QFileInfo::exists(path))
        FailWith({QStringLiteral("Arquivo ") + kVersionFile + QStringLiteral(" não encontrado no pacote"),
                  m_result.package});
    const QStringList lines = loadTextLines(path);
    if (lines.isEmpty())
        Fail(QStringLiteral("Erro obtendo versão imposível continuar"));
    if (lines.front() != QLatin1String("1.4"))
        FailWith({QStringLiteral("Versão incompatível"), QStringLiteral("\r"),
                  QStringLiteral("Reinstale o Orvo Software Update para proseguir")});
}

void PackageInstaller::moveFile(const QString &source, const QString &target)
{
    if (!MoveFileStamped(source, target))
        ShowFileInUse(target);
}

void PackageInstaller::install(const QString &package)
{
    m_result = PackageInstallation();
    m_progress = InstallProgress();
    m_result.package = package;
    // Another installation or alteration run at this site is refused
    // before anything is unpacked; the alteration run below shares the lock.
    SiteLock site(m_data.Dir.ApDir());
    CompactReservation reserved(m_data);
    // Opening a missing archive would create an empty one at that path.
    if (!QFileInfo(package).isFile())
        FailWith({QStringLiteral("Arquivo não encontrado ->"), package});

    m_result.unpackFolder = prepareUnpackFolder(m_data.Dir);
    // Whether the package may be installed here, before anything of it is
    // unpacked; what was checked is what is read below.
    const TrustedPackage trusted = checkPackageTrust(package, m_result.unpackFolder);
    m_result.signature = trusted.signature();
    m_source = trusted.path();
    removeEarlierControlFiles(m_result.unpackFolder);

    extractVersion();
    const UpdateScript script = extractScript();
    extractApplicationFiles(script);
    findInstallationFolders(script);
    for (const ScriptItem &item : script.Items) {
        placeItem(item);
        ++m_progress.itemsPlaced;
        reportProgress();
    }
    finish();
}

void PackageInstaller::extractVersion()
{
    m_data.ScriptExtracted = false;
    m_data.ExtractingAppFiles = false;
    extractPass(m_source, m_result.unpackFolder);
    checkVersion();
}

UpdateScript PackageInstaller::extractScript()
{
    setStatus(QStringLiteral("Extraindo Arquivo de Configuração"));
    ScriptEntryName.clear();
    m_data.ScriptExtracted = false;
    m_data.ExtractingAppFiles = false;
    extractPass(m_source, m_result.unpackFolder);

    // The script names the application and the installer's own folders.
    setStatus(QStringLiteral("Extraindo Arquivos do aplicativo"));
    if (ScriptEntryName.isEmpty())
        FailWith({QStringLiteral("Script de atualização (.upd) não encontrado no pacote"), m_result.package});
    m_result.scriptFile = m_data.ScriptFileName;
    UpdateScript script = UpdateScript::load(m_result.scriptFile);
    if (!isApplicationName(script.Aplicativo))
        FailWith({QStringLiteral("Nome de aplicativo inválido no script (Aplicativo) ->"), script.Aplicativo});
    checkScriptNames(script);
    return script;
}

void PackageInstaller::extractApplicationFiles(const UpdateScript &script)
{
    const QString a = m_result.unpackFolder + script.Aplicativo;
    m_result.applicationFolder = a;
    prepareApplicationFolder(a);
    m_progress.itemsTotal = int(script.Items.size());
    m_data.ExtractingAppFiles = true;
    extractPass(m_source, a);
}

void PackageInstaller::rehearse(const QString &package)
{
    m_result = PackageInstallation();
    m_progress = InstallProgress();
    m_result.package = package;
    CompactReservation reserved(m_data);
    if (!QFileInfo(package).isFile())
        FailWith({QStringLiteral("Arquivo não encontrado ->"), package});
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/orvo-ensaio-XXXXXX"));
    if (!sandbox.isValid())
        FailWith({QStringLiteral("Não foi possível criar a pasta temporária do ensaio ->"), QDir::tempPath()});
    std::unique_ptr<IniFile> companyList = std::move(m_data.CompanyList);
    std::exception_ptr failure;
    {
        // The unpacking folder U goes into the temporary folder.
        ScopedEnvironmentVariable localData("ORVO_LOCALAPPDATA", sandbox.path());
        m_data.Dir.SetWinTemp(QString());
        try {
            m_result.unpackFolder = prepareUnpackFolder(m_data.Dir);
            const TrustedPackage trusted = checkPackageTrust(package, m_result.unpackFolder);
            m_result.signature = trusted.signature();
            m_source = trusted.path();
            extractVersion();
            const UpdateScript script = extractScript();
            extractApplicationFiles(script);
            findInstallationFolders(script, true);
            QString catalogue;
            for (const ScriptItem &item : script.Items) {
                planItem(item);
                if (ExtractFileExt(item.Arquivo) == QLatin1String(".dbu"))
                    catalogue = m_result.applicationFolder + QLatin1Char('/') + ExtractFileName(item.Arquivo);
            }
            if (!catalogue.isEmpty() && OnAlterationRehearsal) {
                RehearsalTarget target;
                target.script = package;
                target.alias = script.AliasName;
                target.catalogo = catalogue;
                target.banco = db::engineConfig::param(target.alias, db::engineConfig::DatabaseNameParam);
                target.empresas = m_result.companyList;
                m_result.alterationRun = true;
                OnAlterationRehearsal(target);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    m_data.Dir.SetWinTemp(QString());
    m_data.CompanyList = std::move(companyList);
    if (failure)
        std::rethrow_exception(failure);
}

void PackageInstaller::planItem(const ScriptItem &item)
{
    const QString &n = item.Arquivo;
    const QString f = ExtractFileName(n);
    const QString source = m_result.applicationFolder + QLatin1Char('/') + f;
    const QString extension = ExtractFileExt(n);
    bool placed = true;
    if (extension == QLatin1String(".dbu")) {
        m_result.databaseScript = joinPath(m_result.scriptsFolder, f);
        place(PlacedFile::DatabaseScript, n, m_result.databaseScript);
    } else if (extension == QLatin1String(".exe")) {
        place(PlacedFile::Program, n, joinPath(m_result.baseFolder, f));
    } else if (extension == QLatin1String(".orvor")) {
        place(PlacedFile::Report, n, source);
    } else {
        placed = false;
    }
    if (item.Replicar == QLatin1String("S")) {
        const QString folder = joinPath(m_result.baseFolder, LastPathElement(StripPathLevels(n, 1)));
        for (const QString &company : companyFolders(folder))
            place(PlacedFile::CompanyCopy, n, joinPath(company, f));
        placed = true;
    }
    if (item.DllDir == QLatin1String("S")) {
        if (m_result.libraryFolder.isEmpty())
            Fail(QStringLiteral("Operacao abortada\rDiretório de bibliotecas (DllDir) não informado em\r")
                 + m_result.companyList);
        place(PlacedFile::Library, n, joinPath(m_result.libraryFolder, f));
        placed = true;
    }
    if (!placed && QFileInfo(source).isFile())
        place(PlacedFile::Unpacked, n, source);
}

void PackageInstaller::findInstallationFolders(const UpdateScript &script, bool rehearsing)
{
    // A failure here leaves the company list of an earlier installation in
    // place.
    const QString c = findFileIgnoringCase(m_data.Dir.WinDir(), script.Aplicativo + QStringLiteral(".cfg"));
    m_result.configFile = c;
    if (!QFileInfo::exists(c))
        failConfigurationMissing(c);
    const QString empDirValue = IniFile(c).ReadString(QStringLiteral("EmpDir"), QStringLiteral("EmpDir"));
    const QString e = siteFolder(empDirValue);
    m_result.companyFolder = e;
    if (e.isEmpty() || !QFileInfo(e).isDir())
        Fail(QStringLiteral("Não é possível encontrar o diretorio ") + empDirValue);
    m_result.companyList = findFileIgnoringCase(e, QStringLiteral("emp.inf"));
    m_data.CompanyList = std::make_unique<IniFile>(m_result.companyList);
    const QStringList sections = m_data.CompanyList->ReadSections();
    m_result.libraryFolder = sections.isEmpty()
        ? QString()
        : siteFolder(m_data.CompanyList->ReadString(sections.front(), QStringLiteral("DllDir")));
    QString b = StripPathLevels(e, 2);
    if (b.isEmpty())
        b = QStringLiteral("/"); // E two levels below the root
    m_result.baseFolder = b;
    m_result.scriptsFolder = m_data.Dir.ApDir() + QStringLiteral("/Upd_Base/Scripts");
    // Copies of an earlier installation that was killed halfway.
    if (!rehearsing) {
        removeCopyLeftovers(b);
        removeCopyLeftovers(m_result.scriptsFolder);
    }
    reportProgress();
}

void PackageInstaller::placeItem(const ScriptItem &item)
{
    const QString &n = item.Arquivo;
    const QString f = ExtractFileName(n);
    const QString source = m_result.applicationFolder + QLatin1Char('/') + f;
    m_data.CloseWorkspace();
    setStatus(QStringLiteral("Atualizando arquivo ") + f);

    // Where the item's file is: a program or database script moved into
    // place is copied from there by the flags, and stays there.
    const std::optional<QString> moved = placeByExtension(n, source);
    const QString from = moved.value_or(source);
    bool placed = moved.has_value();
    if (item.Replicar == QLatin1String("S")) {
        replicateToCompanies(n, from);
        placed = true;
    }
    if (item.DllDir == QLatin1String("S")) {
        placeInLibraryFolder(n, source, from);
        placed = true;
    }
    if (!placed && QFileInfo(source).isFile())
        place(PlacedFile::Unpacked, n, source);
}

std::optional<QString> PackageInstaller::placeByExtension(const QString &item, const QString &source)
{
    const QString f = ExtractFileName(item);
    const QString extension = ExtractFileExt(item);
    if (extension == QLatin1String(".dbu")) {
        // The program's own folder: made when this is its first script.
        ForceDirectories(m_result.scriptsFolder);
        const QString target = joinPath(m_result.scriptsFolder, f);
        moveFile(source, target);
        m_result.databaseScript = target;
        place(PlacedFile::DatabaseScript, item, target);
        return target;
    }
    if (extension == QLatin1String(".exe")) {
        const QString target = joinPath(m_result.baseFolder, f);
        moveFile(source, target);
        makeRunnable(target);
        place(PlacedFile::Program, item, target);
        return target;
    }
    if (extension == QLatin1String(".orvor")) {
        const ReportInstallation report = InstallReportPackage(m_data, source);
        m_result.reports.push_back(report);
        if (report.outcome == ReportInstallation::Installed)
            place(PlacedFile::Report, item, report.reportFile);
        return source;
    }
    return std::nullopt;
}

void PackageInstaller::replicateToCompanies(const QString &item, const QString &from)
{
    const QString folder = joinPath(m_result.baseFolder, LastPathElement(StripPathLevels(item, 1)));
    ReplicateFile(from, folder);
    for (const QString &company : companyFolders(folder))
        place(PlacedFile::CompanyCopy, item, joinPath(company, ExtractFileName(item)));
}

void PackageInstaller::placeInLibraryFolder(const QString &item, const QString &source, const QString &from)
{
    // Without it the file would go to the root folder.
    const QString &l = m_result.libraryFolder;
    if (l.isEmpty())
        Fail(QStringLiteral("Operacao abortada\rDiretório de bibliotecas (DllDir) não informado em\r")
             + m_data.CompanyList->FileName());
    const QString target = joinPath(l, ExtractFileName(item));
    if (from == source)
        moveFile(source, target);
    else if (!isSameFile(from, target) && !CopyFileStamped(from, target))
        ShowFileInUse(target);
    place(PlacedFile::Library, item, target);
}

void PackageInstaller::finish()
{
    // The alterations of every company, when a database script came.
    if (!m_result.databaseScript.isEmpty() && OnAlterationRun) {
        m_data.OpenWorkspace(m_result.scriptFile);
        m_result.alterationRun = true;
        OnAlterationRun();
    } else {
        ShowInfo({QStringLiteral("Arquivos Atualizados com sucesso")});
    }
}

} // namespace orvo
