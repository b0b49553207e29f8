#pragma once

#include "db/DataSet.h"

#include <QString>

#include <functional>

namespace orvo {

namespace db {
class TField;
}

// The link of a data-aware control to one field of a data source: it tells
// the control when to show the field again, when the dataset opened, closed
// or changed state, and, before a post, asks it to write what the person
// typed into the field.
class TFieldDataLink : public db::TDataLink {
public:
    TFieldDataLink() : db::TDataLink(true) {}

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    // The field of the open dataset (null when closed or not found).
    db::TField *Field() const { return m_field; }
    // The dataset is in edit or insert.
    bool Editing() const;
    // Whether the field can be changed through the control: an open dataset
    // that accepts changes and a field that is not read-only or calculated.
    bool CanModify() const;
    // Puts a browsing dataset into edit; true when the dataset is then in
    // edit or insert. Errors of the dataset go to the caller.
    bool Edit();
    // The person changed the control's text: puts the dataset into edit and
    // marks the value as typed. Starting the edit may show the field again
    // (an insert into an empty table), so keepTyped puts the typed text back
    // then. A refused edit shows the field again and goes to the caller.
    void EditForTyping(const std::function<void()> &keepTyped);
    // The control holds a value that the field does not have yet.
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // Writes the control's value now (when modified), as before a post.
    void UpdateRecord();
    // Forgets the typed value and shows the field again.
    void Reset();

    // The control shows the field's value (field: the field, or null when
    // closed).
    std::function<void()> OnDataChange;
    // The control writes its value into the field.
    std::function<void()> OnUpdateData;
    // The dataset opened, closed or changed state.
    std::function<void()> OnStateChange;

protected:
    void DataEvent(db::TDataEvent event, qint64 info) override;
    void DataSetReplaced() override;

private:
    void resolve();
    void changed();

    QString m_fieldName;
    db::TField *m_field = nullptr;
    bool m_modified = false;
    bool m_writing = false;
};

} // namespace orvo
