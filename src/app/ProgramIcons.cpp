/*
 * Copies the icons built into the program's resources out to the user's scalable hicolor theme
 * folder, keeping each one's subfolder below ":/program-icons/" as its path below the theme
 * folder.
 */
#include "app/ProgramIcons.h"

#include "lib/RegisterFileType.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

static void initProgramIcons()
{
    // The icons live in a static library: nothing else would pull them in.
    Q_INIT_RESOURCE(ProgramIcons);
}

namespace orvo {

QStringList writeUserIcons()
{
    // Registers the resource before the iterator walks ":/program-icons/".
    initProgramIcons();
    const QString theme = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/icons/hicolor/scalable/");
    const QString root = QStringLiteral(":/program-icons/");
    QStringList written;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString resource = it.next();
        QFile icon(resource);
        icon.open(QIODevice::ReadOnly);
        // The resource path minus the root: ":/program-icons/apps/x.svg" becomes the theme folder
        // plus "apps/x.svg".
        const QString path = theme + resource.mid(root.size());
        writeIfChanged(path, icon.readAll());
        written << path;
    }
    // Sorted, so the result does not depend on the order of the walk.
    written.sort();
    return written;
}

} // namespace orvo
