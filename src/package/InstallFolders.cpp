/*
 * Helpers of the package installer: the per-user unpack folder under WinTemp, checked before each
 * use; reading script text into lines; resolving site folders; and name checks and removals inside
 * a folder.
 */
#include "package/InstallFolders.h"

#include "archive/ExtractionBatch.h"
#include "package/DrivePaths.h"
#include "platform/PathNames.h"
#include "platform/TOrvoDir.h"
#include "platform/TextCodec.h"
#include "ui/CommonDialogs.h"
#include "ui/OrvoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

QString unpackFolder(const TOrvoDir &dir)
{
    return dir.WinTemp() + QStringLiteral("/Orvo_Software_Update/");
}

QString prepareUnpackFolder(const TOrvoDir &dir)
{
    const QString u = unpackFolder(dir);
    const QString folder = u.chopped(1); // without the trailing separator
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    // lstat, not stat, so a symbolic link at that path is reported as a link instead of being
    // followed to its target.
    if (::lstat(name.constData(), &st) != 0) {
        if (!ForceDirectories(folder))
            FailWith({QStringLiteral("Não foi possível criar a pasta ->"), folder});
        // Read again after creating the folder so that the checks below see its type and owner.
        if (::lstat(name.constData(), &st) != 0)
            FailWith({QStringLiteral("Não foi possível criar a pasta ->"), folder});
    }
    if (S_ISLNK(st.st_mode))
        FailWith({QStringLiteral("A pasta temporária de instalação é um link simbólico; remova-o antes de instalar ->"),
                  folder});
    if (!S_ISDIR(st.st_mode))
        FailWith({QStringLiteral("A pasta temporária de instalação não é uma pasta ->"), folder});
    if (st.st_uid != ::geteuid())
        FailWith({QStringLiteral("A pasta temporária de instalação pertence a outro usuário ->"), folder});
    // Files of an extraction that was killed halfway.
    ExtractionBatch::RemoveLeftovers(folder);
    return u;
}

QStringList loadTextLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não é possível abrir o arquivo \"%1\". %2").arg(path, file.errorString()));
    const QString text = decodeText(file.readAll());
    QStringList lines;
    QString line;
    // A CR, an LF or a CRLF pair each end one line: "a\r\nb\n\nc" gives a, b, an empty line and c.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << line;
            line.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            line += c;
        }
    }
    // A break at the end of the text adds no empty last line.
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QString siteFolder(const QString &value)
{
    // A path whose drive names no folder is used as written.
    return localPath(value).value_or(value);
}

bool isBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Rejects any separator isPathSeparator accepts, and NUL, so the name stays one entry of its
    // folder.
    for (const QChar c : name)
        if (isPathSeparator(c) || c == QChar(u'\0'))
            return false;
    return true;
}

void removeFileIgnoringCase(const QString &folder, const QString &name)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            QFile::remove(entry.filePath());
}

void failConfigurationMissing(const QString &path)
{
    Fail(QStringLiteral("Operacao abortada\rNão encontrado arquivo de configuração\r") + path);
}

} // namespace orvo
