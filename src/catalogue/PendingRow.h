#pragma once

class QWidget;

namespace orvo {

namespace db {
class TDataSet;
}

// Before a catalogue window closes: a row still being typed in it (inserted
// or edited, not yet posted) is not dropped without a word. Whatever an open
// cell editor of the window holds goes into the row first; then, with the
// row changed, the person is asked "Salvar as alterações?": "Sim" posts it,
// "Não" drops it, "Cancelar" keeps the window open with the row as typed.
// A row that cannot be posted (its error is shown) keeps the window open.
// Returns whether the window may close.
bool settlePendingRow(db::TDataSet &dataSet, QWidget *window);

} // namespace orvo
