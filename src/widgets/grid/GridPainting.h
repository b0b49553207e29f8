#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRect>

namespace orvo {

// What the grid's cells and titles share when they paint.

// A picture of the grid's strip with its transparent colour replaced (an
// invalid colour: left transparent).
QImage withTransparentAs(const QImage &image, const QColor &colour);

// A one-pixel raised frame: light along the left and top edges, shadow along
// the bottom and right edges.
void raisedEdge(QPainter &p, const QRect &r, const QPalette &palette);

} // namespace orvo
