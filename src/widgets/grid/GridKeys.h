#pragma once

#include "db/Field.h"

#include <QKeyEvent>

namespace orvo {

// What the grid and its cell editors read alike from keys and fields.

inline bool isReturn(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A field into which a typed decimal point becomes a comma.
inline bool isDecimalField(const db::TField *field)
{
    return field && (field->DataType() == db::ftFloat || field->DataType() == db::ftCurrency);
}

} // namespace orvo
