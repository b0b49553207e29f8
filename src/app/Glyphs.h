#pragma once

#include <QIcon>
#include <QPixmap>

namespace orvo {

// The main window's pictures, drawn at run time so that the program carries
// no image files: the three toolbar glyphs and the application icon.
QPixmap openGlyph(int size = 24);     // "Abrir": an open folder
QPixmap databaseGlyph(int size = 24); // "Alterar Db": a database with a pencil
QPixmap exitGlyph(int size = 24);     // "Sair": a door with an arrow going out
QIcon applicationIcon();              // a box with a down arrow, 16 to 48 pixels

} // namespace orvo
