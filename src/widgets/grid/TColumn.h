#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

namespace orvo {

namespace db {
class TField;
} // namespace db

class TOrvoDBGrid;

// The button of a column's editor.
enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

// A column of the grid: the field it shows, its title, width, alignment,
// pick list and editor button. Changes show at once.
class TColumn {
public:
    explicit TColumn(TOrvoDBGrid &grid, const QString &fieldName = QString());

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    // The field of the open dataset (null when closed or not found).
    db::TField *Field() const;
    // The title; empty: the field's label.
    QString Title() const;
    void SetTitle(const QString &title);
    // Width in pixels; -1: from the field's display width.
    int Width() const { return m_width; }
    void SetWidth(int width);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    const QStringList &PickList() const { return m_pickList; }
    void SetPickList(const QStringList &list) { m_pickList = list; }
    TColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TColumnButtonStyle style) { m_buttonStyle = style; }
    // Horizontal alignment; none given: numbers to the right, the rest left.
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment alignment);
    // Position among the grid's columns.
    int Index() const;

private:
    friend class TOrvoDBGrid;

    TOrvoDBGrid &m_grid;
    QString m_fieldName;
    QString m_title;
    int m_width = -1;
    bool m_readOnly = false;
    QStringList m_pickList;
    TColumnButtonStyle m_buttonStyle = cbsAuto;
    Qt::Alignment m_alignment;
};

} // namespace orvo
