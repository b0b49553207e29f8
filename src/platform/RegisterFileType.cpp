/*
 * Associates a file extension with a program on a freedesktop desktop: it writes a
 * shared-mime-info package defining a MIME type for the extension, a hidden desktop entry that
 * opens such files with the program, and the default-application line in mimeapps.list, under the
 * user's data and config folders. Files are rewritten only when their bytes differ, and the MIME
 * and desktop cache tools run only after a change or when their cache is missing. Write failures
 * are thrown as Error naming the path.
 */
#include "platform/RegisterFileType.h"

#include "platform/IniFile.h"
#include "ui/OrvoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace orvo {

namespace {

[[noreturn]] void failToCreate(const QString &path)
{
    throw Error(QStringLiteral("Falha ao criar chave %1").arg(path));
}

// A file-type name as a file name: characters that could leave the folder or
// confuse the desktop become "_".
QString safeFileName(const QString &name)
{
    // Example: "Orvo Update" gives "Orvo_Update"; non-ASCII letters become "_" too.
    QString out;
    for (QChar c : name)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') || c == QLatin1Char('-')
            ? c
            : QLatin1Char('_');
    return out;
}

QString mimeTypeName(const QString &fileTypeName)
{
    QString subtype;
    // Example: "Orvo Update" gives "application/x-orvo-update"; case is folded first, so names
    // differing only in case share one type.
    for (QChar c : fileTypeName.toLower())
        subtype += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('+')
                || c == QLatin1Char('-')
            ? c
            : QLatin1Char('-');
    return QStringLiteral("application/x-") + subtype;
}

// Desktop-entry string escapes.
QString desktopString(const QString &text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

bool writeIfChanged(const QString &path, const QByteArray &bytes)
{
    QFile current(path);
    // Identical content returns false without touching the file, which lets the caller skip the
    // cache tools.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return false;
    current.close();
    // The parent folder is created first; any failure throws through failToCreate with the path.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        failToCreate(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        failToCreate(path);
    return true;
}

namespace {

QByteArray mimePackage(const QString &mimeType, const QString &description, const QString &extension)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), mimeType);
    xml.writeTextElement(QStringLiteral("comment"), description);
    xml.writeEmptyElement(QStringLiteral("glob"));
    xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*") + extension);
    // The glob matches only the extension's spelling as given: "*.upd" does not match "X.UPD".
    xml.writeAttribute(QStringLiteral("case-sensitive"), QStringLiteral("true"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray desktopEntry(const QString &mimeType, const QString &description, const QString &iconFile,
                        const QString &programFile)
{
    // %f stands for the one file opened; NoDisplay keeps the entry out of application menus while
    // it still serves as the handler.
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=%1\n"
                                  "Exec=%2 %f\n")
                       .arg(desktopString(description), desktopExecArgument(programFile));
    if (!iconFile.isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(desktopString(iconFile));
    text += QStringLiteral("MimeType=%1;\n"
                           "NoDisplay=true\n"
                           "Terminal=false\n")
                .arg(mimeType);
    return text.toUtf8();
}

void runIfInstalled(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    // A missing tool is skipped silently; a started one is waited for up to 60 seconds, with its
    // output discarded.
    if (program.isEmpty())
        return;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (process.waitForStarted())
        process.waitForFinished(60000);
}

} // namespace

QString desktopExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    for (QChar c : argument) {
        if (quote
            && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    if (quote)
        out = QLatin1Char('"') + out + QLatin1Char('"');
    return desktopString(out);
}

FileTypeRegistration fileTypeRegistration(const QString &fileTypeName)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString file = safeFileName(fileTypeName);
    FileTypeRegistration r;
    r.mimeType = mimeTypeName(fileTypeName);
    r.mimePackage = data + QStringLiteral("/mime/packages/") + file + QStringLiteral(".xml");
    r.desktopId = file + QStringLiteral(".desktop");
    r.desktopEntry = data + QStringLiteral("/applications/") + r.desktopId;
    r.mimeApps = config + QStringLiteral("/mimeapps.list");
    return r;
}

void RegisterFileType(const QString &Extension, const QString &FileTypeName, const QString &Description,
                      const QString &IconFile, const QString &ProgramFile)
{
    QString extension = Extension;
    // Every dot is removed, so ".upd" and "upd" are the same; an empty extension or program does
    // nothing.
    extension.remove(QLatin1Char('.'));
    if (extension.isEmpty() || ProgramFile.isEmpty())
        return;
    // Without a type name, "upd" gives "upd_auto_file", which also names the files.
    const QString typeName = FileTypeName.isEmpty() ? extension + QStringLiteral("_auto_file") : FileTypeName;
    extension.prepend(QLatin1Char('.'));

    const FileTypeRegistration r = fileTypeRegistration(typeName);
    const bool mimeChanged = writeIfChanged(r.mimePackage, mimePackage(r.mimeType, Description, extension));
    const bool entryChanged =
        writeIfChanged(r.desktopEntry, desktopEntry(r.mimeType, Description, IconFile, ProgramFile));

    IniFile mimeApps(r.mimeApps);
    const QString section = QStringLiteral("Default Applications");
    // mimeapps.list is written only when its default for the type is not already this entry; its
    // other lines stay.
    if (mimeApps.ReadString(section, r.mimeType) != r.desktopId) {
        try {
            if (!QDir().mkpath(QFileInfo(r.mimeApps).absolutePath()))
                failToCreate(r.mimeApps);
            mimeApps.WriteString(section, r.mimeType, r.desktopId);
        } catch (const Error &) {
            failToCreate(r.mimeApps);
        }
    }

    // The desktop reads the caches these tools build, not the files above.
    const QString mimeFolder = QFileInfo(r.mimePackage).absolutePath() + QStringLiteral("/..");
    if (mimeChanged || !QFileInfo::exists(mimeFolder + QStringLiteral("/mime.cache")))
        runIfInstalled(QStringLiteral("update-mime-database"), {QDir::cleanPath(mimeFolder)});
    const QString applications = QFileInfo(r.desktopEntry).absolutePath();
    if (entryChanged || !QFileInfo::exists(applications + QStringLiteral("/mimeinfo.cache")))
        runIfInstalled(QStringLiteral("update-desktop-database"), {applications});
}

} // namespace orvo
