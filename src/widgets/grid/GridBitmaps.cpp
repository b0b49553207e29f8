#include "widgets/grid/GridBitmaps.h"

#include <QList>

namespace orvo {

namespace {

// The 16 colours of the pictures, as the classic display palette orders them.
enum Colour {
    Black,
    Maroon,
    Green,
    Olive,
    Navy,
    Purple,
    Teal,
    Silver,
    Gray,
    Red,
    Lime,
    Yellow,
    Blue,
    Fuchsia,
    Aqua,
    White,
};

const QList<QRgb> &palette16()
{
    static const QList<QRgb> colours = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return colours;
}

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(palette16());
    image.fill(Fuchsia); // the transparent colour
    return image;
}

void line(QImage &image, int x1, int y1, int x2, int y2, Colour colour)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            image.setPixel(x, y, colour);
}

// The classic 7 x 7 tick, its top left corner at (x, y).
void tick(QImage &image, int x, int y, Colour colour)
{
    static const char *const rows[] = {
        "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
    };
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (rows[r][c] == '#')
                image.setPixel(x + c, y + r, colour);
}

// One cell of the strip: style (row) and variant (column) at the cell's
// origin (ox, oy). Variants: 0 false, 1 true, 2 false disabled, 3 true
// disabled, 4 greyed, 5 greyed disabled.
void drawCheck(QImage &image, int style, int variant, int ox, int oy)
{
    const bool checked = variant == 1 || variant == 3 || variant >= 4;
    const bool disabled = variant == 2 || variant == 3 || variant == 5;
    const bool greyed = variant >= 4;
    const Colour mark = (disabled || greyed) ? Gray : Black;
    switch (style) {
    case 0: // a plain tick, nothing for false
        if (checked)
            tick(image, ox + 3, oy + 2, mark);
        break;
    case 1: // a flat box
        line(image, ox + 1, oy, ox + 12, oy + 11, disabled ? Gray : Black);
        line(image, ox + 2, oy + 1, ox + 11, oy + 10, disabled ? Silver : White);
        if (checked)
            tick(image, ox + 3, oy + 2, mark);
        break;
    default:                                                   // a sunken box with a bold tick
        line(image, ox + 1, oy, ox + 12, oy + 11, White);      // outer light edge (bottom, right)
        line(image, ox + 1, oy, ox + 11, oy, Gray);            // outer shadow, top
        line(image, ox + 1, oy, ox + 1, oy + 10, Gray);        // outer shadow, left
        line(image, ox + 2, oy + 1, ox + 11, oy + 10, Silver); // inner light edge (bottom, right)
        line(image, ox + 2, oy + 1, ox + 10, oy + 1, Black);   // inner shadow, top
        line(image, ox + 2, oy + 1, ox + 2, oy + 9, Black);    // inner shadow, left
        line(image, ox + 3, oy + 2, ox + 10, oy + 9, (disabled || greyed) ? Silver : White);
        if (checked)
            tick(image, ox + 3, oy + 2, mark);
        break;
    }
}

QImage makeCheckImages()
{
    QImage image = blank(6 * kCheckCellWidth, 3 * kCheckCellHeight);
    for (int style = 0; style < 3; ++style)
        for (int variant = 0; variant < 6; ++variant)
            drawCheck(image, style, variant, variant * kCheckCellWidth, style * kCheckCellHeight);
    return image;
}

// A 10 x 9 triangle: pointing up for ascending, down for descending.
QImage makeArrow(bool up)
{
    QImage image = blank(10, 9);
    for (int k = 0; k < 5; ++k) {
        const int y = up ? 2 + k : 6 - k;
        line(image, 4 - k, y, 5 + k, y, Gray);
    }
    return image;
}

} // namespace

QImage gridBitmap(const QString &name)
{
    static const QImage checks = makeCheckImages();
    static const QImage up = makeArrow(true);
    static const QImage down = makeArrow(false);
    if (name == QLatin1String("CHECK_IMAGES"))
        return checks;
    if (name == QLatin1String("PosUP"))
        return up;
    if (name == QLatin1String("PosDown"))
        return down;
    return QImage();
}

QRgb gridBitmapTransparentColor()
{
    return palette16()[Fuchsia];
}

} // namespace orvo
