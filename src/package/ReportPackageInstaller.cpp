#include "package/ReportPackageInstaller.h"

#include "archive/TArchiver.h"
#include "package/ClosesArchive.h"
#include "package/CopyFileStamped.h"
#include "package/InstallFolders.h"
#include "package/ReplicateFile.h"
#include "platform/IniFile.h"
#include "platform/PathNames.h"
#include "platform/SiteLock.h"
#include "ui/CommonDialogs.h"
#include "workspace/TD.h"

#include <QFileInfo>
#include <QSet>

namespace orvo {

namespace {

const QString kDescriptionFile = QStringLiteral("DadosReport.txt");
constexpr int kDescriptionLines = 8;

[[noreturn]] void failNoSection(const QString &path)
{
    Fail(QStringLiteral("Operacao abortada\rNenhuma seção no arquivo de configuração\r") + path);
}

// The first section of a configuration file that must exist.
QString firstSection(const IniFile &ini)
{
    if (!ini.fileExists())
        failConfigurationMissing(ini.FileName());
    const QStringList sections = ini.ReadSections();
    if (sections.isEmpty())
        failNoSection(ini.FileName());
    return sections.front();
}

int wholeNumber(const QString &line)
{
    bool ok = false;
    const int value = line.trimmed().toInt(&ok);
    if (!ok)
        FailWith({QStringLiteral("'%1' não é um valor inteiro válido").arg(line)});
    return value;
}

// The name as the names hold it, in any capitals; empty when they do not.
QString heldName(const QSet<QString> &names, const QString &name)
{
    if (names.contains(name))
        return name;
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

} // namespace

ReportInstallation InstallReportPackage(TD &data, const QString &package)
{
    ReportInstallation result;
    result.package = package;
    // One installation at a time per site (shared when a package
    // installation installs its report packages).
    SiteLock site(data.Dir.ApDir());
    // Opening a missing archive would create an empty one at that path.
    if (!QFileInfo(package).isFile())
        FailWith({QStringLiteral("Arquivo não encontrado ->"), package});

    // 1. Unpack into U, noting the files this package put at its top level.
    const QString u = prepareUnpackFolder(data.Dir);
    removeFileIgnoringCase(u, kDescriptionFile);
    QSet<QString> unpacked;
    {
        TArchiver archive;
        archive.SetFileName(package);
        archive.SetRestoreAction(raOverwrite);
        archive.OnFileExtracted = [&](TCustomExtractor &, const TFileEntry &entry, const QString &destPath) {
            if (destPath == u)
                unpacked.insert(ExtractFileName(entry.Name));
        };
        ClosesArchive closes(archive);
        archive.Open();
        archive.SetExtractPath(u);
        archive.ExtractFiles();
        archive.Close();
    }

    // 2. The description, from this package only.
    const QString description = heldName(unpacked, kDescriptionFile);
    if (description.isEmpty())
        FailWith(
            {QStringLiteral("Arquivo ") + kDescriptionFile + QStringLiteral(" não encontrado no pacote"), package});
    const QStringList lines = loadTextLines(joinPath(u, description));

    // 3. The format version.
    if (lines.isEmpty() || lines.at(0) != QLatin1String("1.0"))
        FailWith({QStringLiteral("Não é possivel atualizar o arquivo"), package,
                  QStringLiteral(" execute o download da versão mais recente do "), captions::Application,
                  QStringLiteral("novamente ou entre em contato com a Orvo Sistemas")});
    if (lines.size() < kDescriptionLines)
        FailWith({QStringLiteral("O arquivo ") + kDescriptionFile + QStringLiteral(" do pacote"), package,
                  QStringLiteral("não tem as %1 linhas necessárias").arg(kDescriptionLines)});
    result.key = lines.at(1);
    result.section = lines.at(2);
    const QString program = lines.at(3);
    const QString reportName = lines.at(4);
    const int install = wholeNumber(lines.at(5));
    const int folderChoice = wholeNumber(lines.at(6));
    const bool keepExisting = lines.at(7) == QLatin1String("1");
    // The report is copied into a folder under this name: it must name a
    // file there, not a path elsewhere.
    if (!isBareFileName(reportName))
        FailWith({QStringLiteral("Nome de arquivo inválido ->"), reportName});

    // 4. The configuration file, the company list, the data folders.
    const QString cfgName = ChangeFileExt(ExtractFileName(program), QStringLiteral(".cfg"));
    const IniFile cfg(findFileIgnoringCase(data.Dir.WinDir(), cfgName));
    const QString empDirValue = cfg.ReadString(firstSection(cfg), QStringLiteral("EmpDir"));
    const QString empDir = siteFolder(empDirValue);
    if (empDir.isEmpty() || !QFileInfo(empDir).isDir())
        Fail(QStringLiteral("Não é possível encontrar o diretorio ") + empDirValue);
    const IniFile companies(findFileIgnoringCase(empDir, QStringLiteral("Emp.inf")));
    const QString company = firstSection(companies);
    const QString dataDir = siteFolder(companies.ReadString(company, QStringLiteral("DataDir")));
    // Without it every path below would start at the root folder.
    if (dataDir.isEmpty())
        Fail(QStringLiteral("Operacao abortada\rDiretório de dados (DataDir) não informado em\r")
             + companies.FileName());
    QString reportConf = siteFolder(companies.ReadString(company, QStringLiteral("ReportDir")));
    if (reportConf.isEmpty())
        reportConf = dataDir + QStringLiteral("/Conf");

    // 5. The report folder.
    if (folderChoice == 0)
        result.reportFolder = dataDir + QStringLiteral("/Relatorios/Padrao");
    else if (folderChoice == 1)
        result.reportFolder = dataDir + QStringLiteral("/Relatorios");
    else
        result.reportFolder = dataDir;
    result.reportFile = findFileIgnoringCase(result.reportFolder, reportName);
    result.reportList = findFileIgnoringCase(reportConf, QStringLiteral("LoadFiles.Inf"));

    // 6. Keep an existing report.
    if (keepExisting && QFileInfo::exists(result.reportFile)) {
        result.outcome = ReportInstallation::KeptExisting;
        return result;
    }

    // 7. Install.
    if (install != 0)
        return result;
    const QString unpackedReport = heldName(unpacked, reportName);
    if (unpackedReport.isEmpty())
        FailWith({QStringLiteral("Arquivo"), reportName, QStringLiteral("não encontrado no pacote"), package});
    ForceDirectories(result.reportFolder);
    // The copy replaces the report only once it is complete; a report that
    // cannot be replaced stays as it was and is not recorded.
    if (!CopyFileStamped(joinPath(u, unpackedReport), result.reportFile))
        ShowFileInUse(result.reportFile);
    ForceDirectories(reportConf);
    IniFile(result.reportList).WriteString(result.section, result.key, result.reportFile);
    result.outcome = ReportInstallation::Installed;
    return result;
}

} // namespace orvo
