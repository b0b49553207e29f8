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
// The file is optional; nothing in it is required.
class ProgramSettings {
public:
    static QString fileName();

    // The folder that a drive letter other than "C" names, from [Drives];
    // empty when the letter is not listed.
    static QString driveFolder(QChar letter);
    // The letters listed in [Drives], in file order, with their folders.
    static QList<std::pair<QChar, QString>> drives();
};

} // namespace orvo
