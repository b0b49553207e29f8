/*
 * Ties one field of a data source's dataset to a control through callbacks: OnDataChange shows the
 * value, OnStateChange updates the control's state, OnUpdateData writes the control's text into
 * the field. m_modified tracks typing not yet written and is cleared whenever the value is shown
 * again; m_writing keeps the field change caused by the control's own write from reloading it.
 */
#include "widgets/TFieldDataLink.h"

#include "db/DataSet.h"

namespace orvo {

void TFieldDataLink::SetFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    resolve();
    changed();
}

void TFieldDataLink::resolve()
{
    db::TDataSet *ds = DataSet();
    // Only an open dataset is searched; a closed one or an empty name gives no field.
    m_field = (ds && ds->Active() && !m_fieldName.isEmpty()) ? ds->FindField(m_fieldName) : nullptr;
}

void TFieldDataLink::changed()
{
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

bool TFieldDataLink::Editing() const
{
    db::TDataSet *ds = DataSet();
    return ds && (ds->State() == db::dsEdit || ds->State() == db::dsInsert);
}

bool TFieldDataLink::CanModify() const
{
    db::TDataSet *ds = DataSet();
    return ds && ds->Active() && m_field && ds->CanModify() && !m_field->ReadOnly() && !m_field->Calculated();
}

bool TFieldDataLink::Edit()
{
    db::TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return false;
    if (!Editing())
        ds->Edit();
    return Editing();
}

void TFieldDataLink::EditForTyping(const std::function<void()> &keepTyped)
{
    // Only the first keystroke enters edit; later ones only mark the link modified.
    if (!Editing()) {
        try {
            Edit();
        } catch (...) {
            // A refused edit shows the stored value again before the error goes on, so the typed
            // text is dropped.
            Reset();
            throw;
        }
        keepTyped();
    }
    if (Editing())
        Modified();
    else
        Reset();
}

void TFieldDataLink::UpdateRecord()
{
    if (!m_modified || !m_field || !Editing())
        return;
    m_writing = true;
    try {
        if (OnUpdateData)
            OnUpdateData();
    } catch (...) {
        // Cleared on failure too, so later field changes are still shown; m_modified stays set so
        // the text is written again next time.
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_modified = false;
}

void TFieldDataLink::Reset()
{
    changed();
}

void TFieldDataLink::DataEvent(db::TDataEvent event, qint64 info)
{
    switch (event) {
    case db::deLayoutChange:
        resolve();
        changed();
        if (OnStateChange)
            OnStateChange();
        break;
    case db::deDataSetChange:
    case db::deDataSetScroll:
    case db::deRowChanged:
        resolve();
        changed();
        break;
    case db::deFieldChange:
        // A field written by the control itself is already shown.
        if (!m_writing && (info < 0 || !m_field || info == m_field->Index()))
            changed();
        break;
    case db::deUpdateState:
        resolve();
        if (!Editing())
            changed(); // a cancel or a post shows the stored value
        if (OnStateChange)
            OnStateChange();
        break;
    case db::deUpdateRecord:
        // Before a post: a value that cannot be written stops the post.
        UpdateRecord();
        break;
    default:
        break;
    }
}

void TFieldDataLink::DataSetReplaced()
{
    resolve();
    changed();
    if (OnStateChange)
        OnStateChange();
}

} // namespace orvo
