/*
 * Draws the main window's toolbar pictures and the application icon with QPainter, each as a
 * lambda handed to drawGlyph with the requested size, so the program needs no image files. The
 * coordinates are written for a box of 24 units, the default size. Later shapes paint over earlier
 * ones, so the order of the calls decides what lies in front. applicationIcon hands one drawing to
 * drawGlyph at four sizes and collects the results in a single QIcon.
 */
#include "app/Glyphs.h"

#include "ui/GlyphCanvas.h"

#include <QPainter>
#include <QPolygonF>

namespace orvo {

namespace {

// Outline colour shared by the pencil and the door.
const QColor kOutline(60, 60, 60);

} // namespace

QPixmap openGlyph(int size)
{
    return drawGlyph(size, [](QPainter &p) {
        p.setPen(QPen(QColor(150, 110, 20), 1));
        // Back of the folder with its tab.
        p.setBrush(QColor(230, 180, 60));
        p.drawPolygon(QPolygonF({{2, 5}, {8, 5}, {10, 7}, {19, 7}, {19, 19}, {2, 19}}));
        // A sheet inside.
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 4, 11, 10));
        // The open front flap.
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(250, 210, 90));
        // Drawn last, so the flap covers the lower half of the sheet and the folder's back. Its
        // top edge runs from x 6 to 23, wider than the back, which slants it open.
        p.drawPolygon(QPolygonF({{2, 19}, {6, 10}, {23, 10}, {19, 19}}));
    });
}

QPixmap databaseGlyph(int size)
{
    return drawGlyph(size, [](QPainter &p) {
        const QColor body(70, 120, 200);
        const QColor top(140, 180, 240);
        p.setPen(QPen(QColor(30, 60, 120), 1));
        // A cylinder of three discs.
        p.setBrush(body);
        p.drawRect(QRectF(2, 6, 14, 13));
        // The body runs from y 6 to 19 and this ellipse from 15 to 21, so together they give the
        // cylinder a rounded base.
        p.drawEllipse(QRectF(2, 15, 14, 6));
        p.setPen(Qt::NoPen);
        // This borderless rectangle, inset half a unit, repaints the body's inside. It wipes out
        // the upper outline of the bottom ellipse so that only its lower curve shows.
        p.drawRect(QRectF(2.5, 7, 13, 11));
        p.setPen(QPen(QColor(30, 60, 120), 1));
        p.setBrush(Qt::NoBrush);
        // Qt measures these angles in sixteenths of a degree: a start of 180*16 and a span of
        // 180*16 draw the lower half of the ellipse, the seam between two discs.
        p.drawArc(QRectF(2, 10, 14, 5), 180 * 16, 180 * 16);
        p.setBrush(top);
        p.drawEllipse(QRectF(2, 3, 14, 6));
        // A pencil across it.
        p.save();
        // The save and restore around this keep the move and the 45-degree turn out of any later
        // drawing. The pencil is drawn upright around the new origin: body y -8 to 4, eraser -10
        // to -8, tip 4 to 8.
        p.translate(17, 13);
        p.rotate(45);
        p.setPen(QPen(kOutline, 0.8));
        p.setBrush(QColor(240, 200, 40));
        p.drawRect(QRectF(-2, -8, 4, 12));
        p.setBrush(QColor(230, 120, 120));
        p.drawRect(QRectF(-2, -10, 4, 2));
        p.setBrush(QColor(240, 220, 180));
        p.drawPolygon(QPolygonF({{-2, 4}, {2, 4}, {0, 8}}));
        p.restore();
    });
}

QPixmap exitGlyph(int size)
{
    return drawGlyph(size, [](QPainter &p) {
        // Door frame and open door.
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(3, 2, 12, 20));
        p.setBrush(QColor(160, 100, 50));
        p.drawPolygon(QPolygonF({{3, 2}, {10, 4}, {10, 23}, {3, 22}}));
        p.setBrush(QColor(240, 210, 80));
        p.drawEllipse(QRectF(8, 12, 1.6, 1.6));
        // The arrow going out.
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(210, 30, 30));
        p.drawPolygon(QPolygonF({{12, 10}, {17, 10}, {17, 7}, {23, 12}, {17, 17}, {17, 14}, {12, 14}}));
    });
}

QIcon applicationIcon()
{
    QIcon icon;
    // Each size gets its own pixmap in the icon.
    for (int size : {16, 24, 32, 48}) {
        icon.addPixmap(drawGlyph(size, [](QPainter &p) {
            // A box receiving an arrow: the update arriving.
            p.setPen(QPen(QColor(0, 0, 128), 1));
            p.setBrush(QColor(0, 0, 160));
            p.drawRoundedRect(QRectF(1, 1, 22, 22), 3, 3);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5, 15, 14, 4));
            p.setBrush(QColor(255, 255, 0));
            p.drawPolygon(QPolygonF({{10, 3}, {14, 3}, {14, 9}, {18, 9}, {12, 15}, {6, 9}, {10, 9}}));
        }));
    }
    return icon;
}

} // namespace orvo
