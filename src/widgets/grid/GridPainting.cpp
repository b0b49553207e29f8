/*
 * Shared paint helpers: recolouring a grid picture's transparent entries, and drawing a one-pixel
 * raised frame.
 */
#include "widgets/grid/GridPainting.h"

#include "widgets/grid/GridBitmaps.h"

namespace orvo {

QImage withTransparentAs(const QImage &image, const QColor &colour)
{
    QImage copy = image;
    // Only indexed images have a colour table; for others it is empty and the copy comes back
    // unchanged. Changing a table entry recolours every pixel of that index.
    const QList<QRgb> table = copy.colorTable();
    for (int i = 0; i < table.size(); ++i)
        if (table[i] == gridBitmapTransparentColor())
            copy.setColor(i, colour.isValid() ? colour.rgba() : qRgba(0, 0, 0, 0));
    return copy;
}

void raisedEdge(QPainter &p, const QRect &r, const QPalette &palette)
{
    p.setPen(palette.color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.topLeft());
    p.drawLine(r.topLeft(), r.topRight());
    p.setPen(palette.color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.bottomRight(), r.topRight());
}

} // namespace orvo
