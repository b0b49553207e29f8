#pragma once

#include <QString>

#include <optional>

namespace orvo {

// The program's names on the desktop: the application id names its desktop
// entry, its AppStream component and its icon; the MIME package describes its
// four file types.
inline constexpr char kProgramId[] = "br.com.orvosistemas.OrvoSoftwareUpdate";
inline constexpr char kMimePackageName[] = "orvo-software-update";

// An installed copy of the program (`cmake --install` or the Debian package):
// the executables in <prefix>/bin beside the installation's desktop entry
// <prefix>/share/applications/<id>.desktop.
struct ProgramInstallation {
    QString prefix;        // "/usr"
    QString programFolder; // its ApDir (installedProgramFolder)
    QString desktopEntry;  // <prefix>/share/applications/<id>.desktop
    QString mimePackage;   // <prefix>/share/mime/packages/orvo-software-update.xml

    // True when the desktop reads this installation's files: <prefix>/share
    // is one of the XDG data folders (XDG_DATA_HOME, XDG_DATA_DIRS) and the
    // MIME package is there.
    bool servesTheDesktop() const;
};

// The installation that holds an executable file (any path to it: links are
// resolved), or none for a program run from its build folder or copied
// elsewhere.
std::optional<ProgramInstallation> programInstallationOf(const QString &executable);

// The program folder of an installation: /var/lib/orvo-software-update for
// the prefix /usr, <root>/var/lib/orvo-software-update for <root>/usr (a
// staging or scratch root), <prefix>/var/lib/orvo-software-update for any
// other prefix (/usr/local, /opt/orvo).
QString installedProgramFolder(const QString &prefix);

} // namespace orvo
