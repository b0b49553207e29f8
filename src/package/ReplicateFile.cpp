#include "package/ReplicateFile.h"

#include "archive/ArchiveFileInfo.h"
#include "package/CopyFileStamped.h"
#include "package/DrivePaths.h"
#include "package/PathLevels.h"
#include "platform/PathNames.h"
#include "ui/CommonDialogs.h"

#include <QDir>
#include <QFileInfo>

namespace orvo {

namespace {

const QString kCarriageReturn = QStringLiteral("\r");
const QString kCannotGoOn = QStringLiteral(" A operação não pode proseguir");

// The parent folder to search: the folder with its last level removed; the
// root when only the root is left; a drive named by its folder.
QString parentFolder(const QString &folder)
{
    // A folder with a last element has a separator; nothing before the last
    // one means the root.
    const QString parent = StripPathLevels(folder, 1);
    if (parent.isEmpty())
        return QStringLiteral("/");
    return localPath(parent).value_or(parent);
}

[[noreturn]] void refuseUnnamedFolder(const QString &folder)
{
    FailWith({QStringLiteral("Não é possível replicar o arquivo: a pasta das empresas não tem nome \""), folder,
              QStringLiteral("\""), kCarriageReturn, kCannotGoOn});
}

} // namespace

QStringList companyFolders(const QString &folder)
{
    const QString prefix = LastPathElement(folder);
    if (prefix.isEmpty())
        return {};
    QStringList result;
    // Hidden entries are left out by the listing itself, "." and ".." by name.
    const QFileInfoList entries =
        QDir(parentFolder(folder))
            .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().startsWith(prefix, Qt::CaseInsensitive))
            continue;
        if (fileAttributes(entry.filePath()) != faDirectory)
            continue;
        result << entry.filePath();
    }
    return result;
}

void ReplicateFile(const QString &source, const QString &folder)
{
    if (LastPathElement(folder).isEmpty())
        refuseUnnamedFolder(folder);
    const QString name = ExtractFileName(source);
    for (const QString &company : companyFolders(folder)) {
        const QString target = joinPath(company, name);
        if (isSameFile(source, target))
            continue;
        if (!CopyFileStamped(source, target))
            ShowFileInUse(target);
    }
}

void ShowFileInUse(const QString &path)
{
    FailWith({QStringLiteral("Não é possível atualizar o arquivo \""), path, QStringLiteral("\""), kCarriageReturn,
              QStringLiteral(" 1º verifique se o arquivo esta sendo usado por algum computador na rede ou aberto na "
                             "maquina local"),
              kCarriageReturn,
              QStringLiteral(" 2º se nenhum computador esta usando o arquivo atual recomenda-se reinializar o "
                             "servidor ou o computador principal"),
              kCarriageReturn, kCannotGoOn});
}

} // namespace orvo
