#pragma once

#include <QString>

namespace orvo {

// Registers a file type with the desktop (freedesktop shared MIME database and
// desktop entries), so that opening a file of that extension starts
// ProgramFile with the file's path as its one argument:
// - XDG_DATA_HOME/mime/packages/<FileTypeName>.xml: the MIME type
//   "application/x-<name>" with Description as its comment and one
//   case-sensitive glob "*.<Extension>";
// - XDG_DATA_HOME/applications/<FileTypeName>.desktop: Exec=<ProgramFile> %f,
//   Icon=<IconFile> when IconFile is not empty;
// - XDG_CONFIG_HOME/mimeapps.list: that entry as the type's default;
// then update-mime-database and update-desktop-database, where installed,
// when a file changed.
//
// Every "." is removed from Extension; with Extension or ProgramFile then
// empty nothing is written. An empty FileTypeName becomes the extension
// followed by "_auto_file". A file that cannot be written raises orvo::Error
// "Falha ao criar chave <path>"; what was written before stays.
void RegisterFileType(const QString &Extension, const QString &FileTypeName, const QString &Description,
                      const QString &IconFile, const QString &ProgramFile);

// Where RegisterFileType keeps a file type.
struct FileTypeRegistration {
    QString mimeType;     // "application/x-orvosupd-auto-file"
    QString mimePackage;  // .../mime/packages/OrvoSUpd_auto_file.xml
    QString desktopEntry; // .../applications/OrvoSUpd_auto_file.desktop
    QString desktopId;    // "OrvoSUpd_auto_file.desktop"
    QString mimeApps;     // .../mimeapps.list
};
FileTypeRegistration fileTypeRegistration(const QString &fileTypeName);

// Writes one file of a registration when its contents differ (folders
// created); true when it was written. A file that cannot be written raises
// orvo::Error "Falha ao criar chave <path>".
bool writeIfChanged(const QString &path, const QByteArray &bytes);

// One argument of a desktop entry's Exec line: quoted when it holds a
// reserved character, "%" doubled, then escaped as a desktop-entry string.
QString desktopExecArgument(const QString &argument);

} // namespace orvo
