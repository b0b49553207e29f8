#pragma once

#include "widgets/TFieldDataLink.h"

#include <QPlainTextEdit>

namespace orvo {

// Data-aware memo: the text of one field of the data source's current row,
// several lines. Typing puts the dataset into edit; the text is written into
// the field when the memo is left and before the row is posted. Tab and
// Shift+Tab move the focus on, as in every other control.
class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);
    ~TDBMemo() override;

    db::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(db::TDataSource *source) { m_link.SetDataSource(source); }
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    db::TField *Field() const { return m_link.Field(); }
    // The memo is never written through, whatever the field allows.
    bool ReadOnlyMemo() const { return m_readOnly; }
    void SetReadOnlyMemo(bool readOnly);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void updateState();
    void textTyped();

    TFieldDataLink m_link;
    bool m_loading = false;
    bool m_readOnly = false;
};

} // namespace orvo
