#pragma once

#include "widgets/TFieldDataLink.h"

#include <QLineEdit>

namespace orvo {

// Data-aware edit box: shows the text of one field of the data source's
// current row. Typing puts the dataset into edit; the text is written into
// the field when the box is left and before the row is posted. Esc puts the
// field's value back. Read-only while the field cannot be changed.
class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);
    ~TDBEdit() override;

    db::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(db::TDataSource *source) { m_link.SetDataSource(source); }
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    db::TField *Field() const { return m_link.Field(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void updateState();
    void textTyped(const QString &text);

    TFieldDataLink m_link;
    bool m_loading = false;
};

} // namespace orvo
