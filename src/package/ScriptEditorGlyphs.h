#pragma once

#include <QPixmap>

namespace orvo {

// The script editor's button pictures, drawn at run time.
QPixmap packageGlyph(int size = 32); // "Copiar": a box taking a sheet
QPixmap addFileGlyph(int size = 32); // "Arquivo": a sheet with a plus
QPixmap saveGlyph(int size = 32);    // "Salvar": a diskette

} // namespace orvo
