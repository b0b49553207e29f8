#pragma once

#include <QPainter>
#include <QPixmap>

namespace orvo {

// The program carries no image files: its pictures are drawn at run time on
// a 24 x 24 grid and scaled to the size asked for. `paint` receives the
// painter, antialiased and already scaled.
template <typename Draw>
QPixmap drawGlyph(int size, Draw paint)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    paint(p);
    return pixmap;
}

} // namespace orvo
