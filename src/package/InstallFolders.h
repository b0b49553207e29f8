#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

class TOrvoDir;

// Folders and files that the package installer and the report package
// installer share.

// The unpacking folder U: WinTemp followed by "/Orvo_Software_Update/" (with
// the trailing separator).
QString unpackFolder(const TOrvoDir &dir);

// Makes the unpacking folder U ready for an installation and returns it. U
// must be a real folder of the user's own: the installer deletes and
// rewrites files there, so a symbolic link in its place (which would take
// that to the link's target) or a folder of another user is refused with a
// message (then the silent abort), and nothing is written. Temporary files
// of an extraction killed halfway are removed from it.
QString prepareUnpackFolder(const TOrvoDir &dir);

// The lines of a text file, as the program has always read them: single-byte
// text (UTF-8 when valid), split at CR LF, LF or CR, no empty line for a
// final line break. A file that cannot be read raises orvo::Error with the
// file's name.
QStringList loadTextLines(const QString &path);

// A folder named by a customer site's configuration file, on this machine:
// a leading drive ("C:") replaced by its folder and "\" read as "/"; a value
// whose drive names no folder is kept as written (no such folder exists).
QString siteFolder(const QString &value);

// A name that stands for one file inside a folder: not empty, no separator,
// not "." or "..".
bool isBareFileName(const QString &name);

// Removes the files of a folder whose names equal `name` in any capitals
// (files only, never a folder or what a link points at).
void removeFileIgnoringCase(const QString &folder, const QString &name);

// "Operacao abortada", "Não encontrado arquivo de configuração" and the
// path, on three lines; then the silent abort.
[[noreturn]] void failConfigurationMissing(const QString &path);

} // namespace orvo
