#pragma once

#include <QString>

namespace orvo {

// The program's own settings: an INI file in the user's configuration folder,
// XDG_CONFIG_HOME/orvo-software-update/settings.ini (~/.config when
// XDG_CONFIG_HOME is not set).
//
//   [Drives]
//   D=/mnt/data        ; drive letter = mount point
//
//   [Copias]
//   Manter=5             ; snapshots kept per company database
//   Pasta=/srv/copias    ; where they go (default: Snapshots in the program's folder)
//   RestaurarEmFalha=N   ; S: a company whose alteration failed is restored
//
// The file is optional; nothing in it is required.
class ProgramSettings {
public:
    static QString fileName();

    // The folder that a drive letter other than "C" names, from [Drives];
    // empty when the letter is not listed.
    static QString driveFolder(QChar letter);
    // The letters listed in [Drives], in file order, with their folders.
    static QList<std::pair<QChar, QString>> drives();

    // How many snapshots of each database are kept ([Copias] Manter; 5 when
    // missing, no number or below 1).
    static int snapshotsToKeep();
    // The snapshots folder ([Copias] Pasta); empty when not set.
    static QString snapshotsFolder();
    // Whether a company whose alteration failed is put back as it was
    // ([Copias] RestaurarEmFalha "S").
    static bool restoreOnFailure();
};

} // namespace orvo
