/*
 * Draws three small toolbar glyphs (a package, an added file and a save disk) by handing drawGlyph
 * a painting function for the requested size; all coordinates are fixed numbers, and the package
 * and add-file glyphs share drawSheet's ruled page.
 */
#include "package/ScriptEditorGlyphs.h"

#include "ui/GlyphCanvas.h"

#include <QPainter>
#include <QPolygonF>

namespace orvo {

namespace {

const QColor kOutline(60, 60, 60);

// A page with its top right corner folded: the outline cuts the corner, and the fold's crease is
// drawn over it.
void drawSheet(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(Qt::white);
    // The fold is a third of the width: the package's 10-wide sheet folds about 3.33.
    const qreal fold = r.width() / 3;
    p.drawPolygon(QPolygonF(
        {r.topLeft(), {r.right() - fold, r.top()}, {r.right(), r.top() + fold}, r.bottomRight(), r.bottomLeft()}));
    p.drawPolyline(
        QPolygonF({{r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}}));
    p.setPen(QPen(QColor(150, 150, 150), 0.8));
    // Grey rules start 2 below the fold and stop before the bottom; for the package sheet (top 1,
    // bottom 13) they fall near 6.33, 8.83 and 11.33.
    for (qreal y = r.top() + fold + 2; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

} // namespace

QPixmap packageGlyph(int size)
{
    return drawGlyph(size, [](QPainter &p) {
        drawSheet(p, QRectF(7, 1, 10, 12));
        // A down arrow into the box.
        p.setPen(QPen(QColor(0, 80, 0), 0.8));
        p.setBrush(QColor(40, 170, 40));
        p.drawPolygon(QPolygonF({{10.5, 8}, {13.5, 8}, {13.5, 11}, {16, 11}, {12, 15}, {8, 11}, {10.5, 11}}));
        // The box, open at the top.
        p.setPen(QPen(QColor(120, 80, 20), 0.8));
        p.setBrush(QColor(205, 150, 70));
        p.drawRect(QRectF(3, 14, 18, 9));
        p.setBrush(QColor(230, 180, 100));
        // The two flaps lean outward from the box's top corners, so the arrow passes between them.
        p.drawPolygon(QPolygonF({{3, 14}, {0.5, 11}, {8, 11}, {9, 14}}));
        p.drawPolygon(QPolygonF({{21, 14}, {23.5, 11}, {16, 11}, {15, 14}}));
        p.setPen(QPen(QColor(120, 80, 20), 1.2));
        p.drawLine(QPointF(9, 18.5), QPointF(15, 18.5));
    });
}

QPixmap addFileGlyph(int size)
{
    return drawGlyph(size, [](QPainter &p) {
        drawSheet(p, QRectF(3, 1, 14, 19));
        p.setPen(QPen(QColor(0, 60, 140), 0.8));
        p.setBrush(QColor(40, 110, 220));
        // Drawn after the sheet, the disc covers its lower right corner; its center (17.5, 17.5)
        // is where the plus crosses.
        p.drawEllipse(QRectF(12, 12, 11, 11));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(17.5, 14.5), QPointF(17.5, 20.5));
        p.drawLine(QPointF(14.5, 17.5), QPointF(20.5, 17.5));
    });
}

QPixmap saveGlyph(int size)
{
    return drawGlyph(size, [](QPainter &p) {
        p.setPen(QPen(QColor(20, 30, 70), 0.8));
        p.setBrush(QColor(50, 70, 150));
        p.drawPolygon(QPolygonF({{2, 2}, {19, 2}, {22, 5}, {22, 22}, {2, 22}}));
        // The label and the shutter.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 2.5, 13, 8));
        p.setPen(QPen(QColor(150, 150, 150), 0.8));
        p.drawLine(QPointF(7, 5), QPointF(16, 5));
        p.drawLine(QPointF(7, 7.5), QPointF(16, 7.5));
        p.setPen(QPen(QColor(20, 30, 70), 0.8));
        p.setBrush(QColor(190, 190, 200));
        p.drawRect(QRectF(7, 14, 10, 8));
        p.setBrush(QColor(50, 70, 150));
        // The slot within the shutter.
        p.drawRect(QRectF(13, 15.5, 2.5, 5));
    });
}

} // namespace orvo
