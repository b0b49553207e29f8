#pragma once

#include <QImage>
#include <QString>

namespace orvo {

// The pictures of the data grid, drawn by the program the first time they are
// asked for and kept; named as the grid names them:
//
// "CHECK_IMAGES": 96 x 39 pixels, 16 colours, 6 x 3 cells of 16 x 13. The row
//   is the check style (0 a plain tick, 1 a flat box, 2 a sunken box with a
//   bold tick); the columns are false, true, and the disabled and greyed
//   variants (false, true, greyed, greyed disabled). A picture uses the top
//   left 14 x 12 pixels of its cell.
// "PosUP", "PosDown": 10 x 9 pixels, the ascending and descending sort arrows.
//
// Pixels of the colour gridBitmapTransparentColor() are transparent: whoever
// draws a picture puts its own colour there. An unknown name gives a null
// image.
QImage gridBitmap(const QString &name);
QRgb gridBitmapTransparentColor();

// Cell sizes of "CHECK_IMAGES" and the part of a cell that is drawn.
inline constexpr int kCheckCellWidth = 16;
inline constexpr int kCheckCellHeight = 13;
inline constexpr int kCheckImageWidth = 14;
inline constexpr int kCheckImageHeight = 12;

} // namespace orvo
