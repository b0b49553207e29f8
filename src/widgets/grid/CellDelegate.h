#pragma once

#include "widgets/grid/TOrvoDBGrid.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

namespace orvo {

// The painting and the editors of the grid's cells. Cells are painted by
// the grid's DrawCell. A cell's editor is a combo box of the look-up
// dataset's names for a look-up field, an editable combo box of the pick
// list when the column has one, else a line edit (with the field's edit
// mask, or its size as the longest text, and an ellipsis button for a
// column that asks for one). In the editor, Enter writes the cell and moves
// on like Tab, and a decimal point typed into a number becomes a comma.
class TOrvoDBGrid::CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TOrvoDBGrid &grid);

    // The open editor and its cell (none when no editor is open).
    QWidget *editor() const { return m_editor; }
    QModelIndex editorIndex() const { return m_editorIndex; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    TOrvoDBGrid &m_grid;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
};

} // namespace orvo
