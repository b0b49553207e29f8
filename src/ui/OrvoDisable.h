#pragma once

#include <QList>
#include <QObject>

#include <initializer_list>

namespace orvo {

// Enables or disables a list of controls. Edit boxes and spin boxes (date
// editors included) also take the colour of an editable field when enabled
// and the menu colour when not; memos, buttons, labels, combo boxes, tab
// pages, panels, group boxes and grids, check boxes, key-sequence editors and actions
// change only their enabled state. Any other class shows
// "Classe <name> Não encontrada Funcao OrvoDisable" and the next control
// follows. Null entries are skipped.
void OrvoDisable(const QList<QObject *> &Controls, bool Enable);
void OrvoDisable(std::initializer_list<QObject *> Controls, bool Enable);

} // namespace orvo
