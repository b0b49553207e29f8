#pragma once

#include "ui/MdiChildForm.h"

#include <QPointer>

class QLabel;

namespace orvo {

class TDBEdit;
class TDBLookupCombo;
class TDBNavigator;

// The table entry window "Informações Sobre Tabelas": the table chosen in
// LkCliente becomes the current table of the data module's Tabelas; the
// navigator inserts, deletes, posts and cancels tables, whose name is typed
// in DBEdit1 (the code is numbered by Tabelas itself).
class TCadTabelas : public MdiChildForm {
    Q_OBJECT
public:
    explicit TCadTabelas(QWidget *parent = nullptr);
    ~TCadTabelas() override;

    QLabel *Label1 = nullptr;
    TDBLookupCombo *LkCliente = nullptr;
    TDBNavigator *DBNavigator = nullptr;
    QLabel *Label2 = nullptr;
    TDBEdit *DBEdit1 = nullptr;

    void FormClose(TCloseAction &Action) override;
};

// The program's one table entry window (none while it is closed).
extern QPointer<TCadTabelas> CadTabelas;

} // namespace orvo
