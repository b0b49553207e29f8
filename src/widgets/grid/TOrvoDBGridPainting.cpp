// The painting of the data cells.

#include "widgets/grid/TOrvoDBGrid.h"

#include "db/RecordHelpers.h"
#include "widgets/grid/ColumnsModel.h"
#include "widgets/grid/GridBitmaps.h"
#include "widgets/grid/GridPainting.h"

#include <QPainter>

namespace orvo {

// Fills the background, then draws either a check image for logical fields or the display text. It
// ends with a raised edge and, on the current cell, a focus frame.
void TOrvoDBGrid::DrawCell(QPainter &p, const QRect &rect, const QModelIndex &index)
{
    // gridRowOf gives the row on screen, so odd and even colours stay fixed while scrolling.
    const bool odd = gridRowOf(index.row()) % 2 == 1;
    const bool multi = m_multiColor && odd;
    const QColor background = multi ? m_multiColor1 : Color();
    p.fillRect(rect, background);

    TColumn *column = ColumnAt(index.column());
    db::TField *field = column ? column->Field() : nullptr;
    if (field) {
        if (isLogicalField(field)) {
            QString text;
            try {
                // A failed read leaves the text empty, and the cell is still drawn.
                text = field->textOf(field->DataSet()->rowValue(index.row(), field), false);
            } catch (const std::exception &) {
            }
            p.setPen(palette().color(QPalette::Text));
            p.drawRect(rect.adjusted(0, 0, -1, -1));
            const QImage strip = gridBitmap(QStringLiteral("CHECK_IMAGES"));
            // The strip's column is kCheckCellWidth for a true value and 0 otherwise; its row is
            // m_typeCheck times kCheckCellHeight. The image is centred in the cell.
            const QImage image =
                withTransparentAs(strip.copy(IsTrueValue(text) ? kCheckCellWidth : 0,
                                             int(m_typeCheck) * kCheckCellHeight, kCheckImageWidth, kCheckImageHeight),
                                  Color());
            p.drawImage(QPoint(rect.x() + (rect.width() - kCheckImageWidth) / 2,
                               rect.y() + (rect.height() - kCheckImageHeight) / 2),
                        image);
        } else {
            p.setFont(multi ? m_multiColorFont : font());
            p.setPen(multi ? m_multiColorFontColor : palette().color(QPalette::Text));
            p.setClipRect(rect);
            const QString text = m_model->data(index, Qt::DisplayRole).toString();
            const Qt::Alignment align = column->Alignment();
            const QRect area(rect.x() + 2, rect.y() + 2, rect.width() - 5, rect.height() - 2);
            // Right wins over centre, and centre over left. The column's vertical alignment is
            // ignored: text is always top-aligned on one line.
            const Qt::Alignment horizontal = (align & Qt::AlignRight) ? Qt::AlignRight
                : (align & Qt::AlignHCenter)                          ? Qt::AlignHCenter
                                                                      : Qt::AlignLeft;
            p.drawText(area, horizontal | Qt::AlignTop | Qt::TextSingleLine, text);
            p.setClipping(false);
        }
    }
    raisedEdge(p, rect, palette());
    // The frame shows only while the grid has focus or an editor is open. In multi-colour mode its
    // colour depends on whether the row is odd.
    if (index == currentIndex() && (hasFocus() || openEditor())) {
        p.setPen(m_multiColor ? (odd ? m_selectedColor1 : m_selectedColor2) : palette().color(QPalette::Dark));
        const int left = rect.left() + 1;
        const int right = rect.right() - 1;
        const int top = rect.top();
        const int bottom = rect.bottom() - 1;
        p.drawLine(left, top, right, top);
        p.drawLine(right, top, right, bottom);
        p.drawLine(right, bottom, left, bottom);
        p.drawLine(left, bottom, left, top);
    }
}

} // namespace orvo
