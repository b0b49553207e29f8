#pragma once

#include <QStringList>

namespace orvo {

// The program's icons (its own, named after the application id, and one per
// file type, named after the MIME type as the desktop looks them up) are
// built into the program as SVG drawings.

// Writes them into the user's icon theme,
// XDG_DATA_HOME/icons/hicolor/scalable/{apps,mimetypes}/, each only when it
// differs; returns the paths. A file that cannot be written raises
// orvo::Error "Falha ao criar chave <path>".
QStringList writeUserIcons();

} // namespace orvo
