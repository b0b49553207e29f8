#include "package/PackageBuilder.h"

#include "archive/StagedArchive.h"
#include "package/ClosesArchive.h"
#include "package/CompactReservation.h"
#include "package/CopyFileStamped.h"
#include "package/DrivePaths.h"
#include "package/ReplicateFile.h"
#include "platform/PathNames.h"
#include "platform/TOrvoDir.h"
#include "platform/TOrvoDiskInfo.h"
#include "signing/PackageSignature.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "ui/OrvoError.h"
#include "workspace/TD.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <map>

namespace orvo {

namespace {

const QString kPackageExtension = QStringLiteral(".OrvoSUpd");
const QString kVersionFile = QStringLiteral("Dados.ver");
// The package format version the installer requires.
const QByteArray kVersionText = "1.4\r\n";

ScriptItems itemsOf(const ScriptItems &rows)
{
    ScriptItems items;
    for (const ScriptItem &row : rows)
        if (!row.isEmpty())
            items.push_back(row);
    return items;
}

[[noreturn]] void refuseUnknownDrive(const QString &path)
{
    FailWith({QStringLiteral("Unidade não encontrada ->"), path});
}

// A listed file or folder on this machine; refused when it is not there, as
// a package without it would install incompletely.
QString existingItem(const ScriptItem &item)
{
    const std::optional<QString> path = localPath(item.Arquivo);
    if (!path || !QFileInfo::exists(*path))
        FailWith({QStringLiteral("Arquivo não encontrado ->"), item.Arquivo});
    return *path;
}

// The installer takes the first script (".upd", compared as it compares
// it) of a package for the package's own, and never places a script as an
// item: a script among the items would take the place of the package's.
bool isScript(const QString &name)
{
    return ExtractFileExt(name) == QLatin1String(".upd");
}

// Leaves the scripts inside listed folders out of the package while the
// items are added.
class ScriptsLeftOut {
public:
    explicit ScriptsLeftOut(TArchiver &archive) : m_archive(archive), m_previous(archive.OnAddFile)
    {
        archive.OnAddFile = [](TCustomArchiver &, TFileEntry &entry, bool &accept) {
            if (isScript(entry.Name))
                accept = false;
        };
    }
    ~ScriptsLeftOut() { m_archive.OnAddFile = m_previous; }
    ScriptsLeftOut(const ScriptsLeftOut &) = delete;
    ScriptsLeftOut &operator=(const ScriptsLeftOut &) = delete;

private:
    TArchiver &m_archive;
    TCustomArchiver::AddFileEvent m_previous;
};

// The files a listed folder puts into the package, by bare name, walked as
// the archive component walks it: files and links to files, hidden ones too,
// subfolders but not links to folders, scripts left out.
QMultiHash<QString, QString> folderFiles(const QString &folder)
{
    QMultiHash<QString, QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        if (!isScript(file.fileName()))
            files.insert(file.fileName(), file.filePath());
    }
    return files;
}

// The installer unpacks every file of a package under its bare name into one
// folder, so of the entries of one name the last one is what every section
// of that name places. A listed file that a later entry (another file of the
// same name) would replace is refused: its section would place the other
// file.
void checkListedFilesStayApart(const ScriptItems &items)
{
    std::vector<QString> paths;
    for (const ScriptItem &item : items)
        paths.push_back(existingItem(item));
    std::map<std::size_t, QMultiHash<QString, QString>> folders;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (QFileInfo(paths[i]).isDir())
            continue;
        const QString name = ExtractFileName(paths[i]);
        auto replaces = [&](const QString &other) { return !isSameFile(other, paths[i]); };
        QString later;
        for (std::size_t j = i + 1; j < items.size() && later.isEmpty(); ++j) {
            if (!QFileInfo(paths[j]).isDir()) {
                if (ExtractFileName(paths[j]) == name && replaces(paths[j]))
                    later = paths[j];
                continue;
            }
            if (!folders.count(j))
                folders[j] = folderFiles(paths[j]);
            for (const QString &file : folders[j].values(name))
                if (replaces(file))
                    later = file;
        }
        if (later.isEmpty() && name == kVersionFile)
            later = kVersionFile;
        if (!later.isEmpty())
            FailWith({QStringLiteral("Nome de arquivo repetido no pacote ->"), items[i].Arquivo, QStringLiteral("\r"),
                      QStringLiteral("seria substituído na instalação por"), later});
    }
}

void checkPackageName(const QString &name)
{
    if (name.isEmpty())
        FailWith({QStringLiteral("O script não informa o nome do pacote (CompatedFileName)")});
    for (const QChar c : name)
        if (isPathSeparator(c) || c == QLatin1Char(':'))
            FailWith({QStringLiteral("Nome de pacote inválido (CompatedFileName) ->"), name});
}

} // namespace

bool isArchiveDestination(const QString &destination)
{
    return destination.size() >= 3;
}

QString defaultPackageDestination()
{
    return TOrvoDir::currentApDir() + QStringLiteral("/Upd_Base");
}

QString writeVersionFile(const QString &folder)
{
    ForceDirectories(folder);
    // Always under this spelling: the package keeps the name as the file
    // system has it, and the installer takes "Dados.ver" only (an old
    // "DADOS.VER" here would make a package it refuses).
    const QString path = joinPath(folder, kVersionFile);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kVersionText) != kVersionText.size() || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
    return path;
}

PackageBuilder::PackageBuilder(TD &data) : m_data(data)
{
}

namespace {

// The bytes of a listed file, or of every file below a listed folder.
qint64 bytesOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return info.isFile() ? info.size() : 0;
    qint64 total = 0;
    QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        total += files.fileInfo().size();
    }
    return total;
}

} // namespace

void PackageBuilder::stopIfAsked()
{
    if (Interromper && Interromper())
        Abort();
}

void PackageBuilder::progress(qint64 bytes)
{
    m_done += bytes;
    // About two hundred steps over the whole build.
    if (OnProgress && (m_done - m_reported >= qMax<qint64>(m_total / 200, 1) || m_done >= m_total)) {
        m_reported = m_done;
        OnProgress(m_done, m_total);
    }
}

PackageBuild PackageBuilder::build(const ScriptItems &rows, const QString &destination)
{
    const ScriptItems items = itemsOf(rows);
    PackageBuild result;
    result.archiveMode = isArchiveDestination(destination);

    // Everything is checked before anything changes.
    QString target;
    if (result.archiveMode) {
        if (m_data.ScriptFileName.isEmpty())
            FailWith({QStringLiteral("Nenhum script de atualização aberto")});
        if (!QFileInfo(m_data.ScriptFileName).isFile())
            FailWith({QStringLiteral("Arquivo não encontrado ->"), m_data.ScriptFileName});
        // The installer finds the package's script by this extension alone.
        if (!isScript(m_data.ScriptFileName))
            FailWith({QStringLiteral("O script de atualização precisa da extensão .upd ->"), m_data.ScriptFileName});
        checkPackageName(m_data.PackageName);
        target = localPath(destination).value_or(QString());
        if (target.isEmpty())
            refuseUnknownDrive(destination);
        for (const ScriptItem &item : items) {
            const QString path = existingItem(item);
            if (isScript(path) && !QFileInfo(path).isDir())
                FailWith(
                    {QStringLiteral("Um script de atualização (.upd) não pode ser item do pacote ->"), item.Arquivo});
        }
        checkListedFilesStayApart(items);
        // A folder in the package's place could never be replaced by it.
        const QString package = joinPath(target, m_data.PackageName + kPackageExtension);
        if (QFileInfo(package).isDir())
            FailWith({QStringLiteral("Não foi possível substituir o pacote anterior ->"), package});
    } else {
        target = driveFolder(destination);
        if (target.isEmpty())
            refuseUnknownDrive(destination);
    }

    CompactReservation reserved(m_data);
    if (m_usesWorkspace)
        m_data.CloseWorkspace();
    if (result.archiveMode) {
        buildArchive(items, target, result);
    } else
        copyToDrive(items, target, result);
    ShowMessage(QStringLiteral("Copia Terminada"));
    if (m_usesWorkspace)
        m_data.OpenWorkspace(m_data.ScriptFileName);
    return result;
}

void PackageBuilder::buildArchive(const ScriptItems &items, const QString &folder, PackageBuild &result)
{
    TArchiver &compact = m_data.Compact;
    if (!ForceDirectories(folder))
        FailWith({QStringLiteral("Não foi possível criar a pasta ->"), folder});
    result.packageFile = joinPath(folder, m_data.PackageName + kPackageExtension);
    compact.Close();
    // The format's offsets are 32-bit: a package that could pass 2 GiB is
    // refused before anything is written.
    QStringList contents;
    for (const ScriptItem &item : items)
        contents << existingItem(item);
    contents << m_data.ScriptFileName;
    const qint64 worstCase = kHeaderFixedSize + compact.WorstCaseAddition(contents)
        + TCustomArchiver::WorstCaseEntrySize(kVersionFile.size(), kVersionText.size(), compact.BlockSize(), true);
    if (worstCase > TCustomArchiver::kMaxArchiveSize)
        FailWith({QStringLiteral("O pacote pode passar de 2 GB, o máximo que o formato comporta ->"),
                  result.packageFile, QStringLiteral("(até %1 bytes)").arg(worstCase)});

    // Every build writes a fresh package, under a temporary name beside the
    // old one, which it replaces only once complete: a refused, failed or
    // killed build leaves the old package as it was.
    m_done = m_reported = 0;
    m_total = 0;
    for (const ScriptItem &item : items)
        m_total += bytesOf(existingItem(item));
    if (OnProgress)
        OnProgress(0, m_total);
    StagedArchive staged(result.packageFile);
    // The listed files' blocks count; the script and version file do not.
    bool listed = true;
    const TCustomExtractor::BlockWrittenEvent previous = compact.OnBlockWritten;
    compact.OnBlockWritten = [&](TCustomExtractor &, const TFileEntry &, qint64 bytes) {
        if (listed)
            progress(bytes);
    };
    struct PutBack {
        TArchiver &compact;
        const TCustomExtractor::BlockWrittenEvent &previous;
        ~PutBack() { compact.OnBlockWritten = previous; }
    } putBack{compact, previous};
    compact.SetFileName(staged.TemporaryPath());
    compact.SetExcludedFile(result.packageFile);
    {
        ClosesArchive closes(compact);
        {
            ScriptsLeftOut scriptsLeftOut(compact);
            for (const ScriptItem &item : items) {
                stopIfAsked();
                const QString path = existingItem(item);
                ui().status(item.Arquivo);
                compact.Open();
                if (QFileInfo(path).isDir())
                    compact.AddDirectory(path);
                else
                    compact.AddFile(path);
                compact.Close();
            }
        }
        listed = false;
        compact.Open();
        compact.AddFile(m_data.ScriptFileName);
        compact.AddFile(writeVersionFile(m_data.Dir.WinTemp()));
        compact.Close();
    }
    compact.SetExcludedFile(QString());
    compact.SetFileName(result.packageFile);
    // Signed before it takes the old package's place, so that no package
    // under the name is ever unsigned when the build signs.
    if (m_signingKey) {
        ui().status(QStringLiteral("Assinando ") + result.packageFile);
        signPackage(staged.TemporaryPath(), *m_signingKey);
        result.signedBy = keyIdText(m_signingKey->id);
    }
    if (!staged.Commit(true))
        FailWith({QStringLiteral("Não foi possível substituir o pacote anterior ->"), result.packageFile});
}

void PackageBuilder::copyToDrive(const ScriptItems &items, const QString &driveRoot, PackageBuild &result)
{
    m_done = m_reported = 0;
    m_total = 0;
    for (const ScriptItem &item : items)
        if (const std::optional<QString> source = localPath(item.Arquivo))
            m_total += QFileInfo(*source).isFile() ? QFileInfo(*source).size() : 0;
    if (OnProgress)
        OnProgress(0, m_total);
    for (const ScriptItem &item : items) {
        stopIfAsked();
        const QString target = joinPath(driveRoot, pathWithoutDrive(item.Arquivo));
        const QString targetFolder = ExtractFileDir(target);
        const bool folderFound = QFileInfo(targetFolder).isDir();
        if (!folderFound)
            ShowError({QStringLiteral("Caminho não encontrado ->"), target});
        const QString source = localPath(item.Arquivo).value_or(QString());
        const QFileInfo sourceInfo(source);
        // Counted once the file is dealt with, however that goes.
        struct Counted {
            PackageBuilder &builder;
            qint64 bytes;
            ~Counted() { builder.progress(bytes); }
        } counted{*this, sourceInfo.isFile() ? sourceInfo.size() : 0};
        if (source.isEmpty() || !sourceInfo.exists()) {
            ShowError({QStringLiteral("Arquivo não encontrado ->"), item.Arquivo});
            ++result.failures;
            continue;
        }
        // Folders go into packages; a drive copy takes files only.
        if (sourceInfo.isDir())
            continue;
        if (!folderFound && !item.markedForReplication())
            ++result.failures;
        ui().status(item.Arquivo);
        if (item.markedForReplication()) {
            ReplicateFile(source, targetFolder);
            for (const QString &company : companyFolders(targetFolder)) {
                const QString copy = joinPath(company, sourceInfo.fileName());
                if (!isSameFile(source, copy))
                    result.copies << copy;
            }
        } else if (folderFound) {
            if (isSameFile(source, target))
                continue; // already in place
            if (CopyFileStamped(source, target)) {
                result.copies << target;
            } else {
                ShowError(
                    {QStringLiteral("Não foi possível copiar o arquivo"), source, QStringLiteral("para"), target});
                ++result.failures;
            }
        }
    }
}

} // namespace orvo
