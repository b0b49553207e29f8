#pragma once

#include "ui/MdiChildForm.h"

#include <QPointer>

class QGroupBox;
class QLabel;

namespace orvo {

class TDBLookupCombo;
class TDBMemo;
class TOrvoDBGrid;

// The alteration entry window "Alterações": the table chosen in LkTabela, its
// alterations in the grid TabAlteracoes and the script of the current one in
// DBMemo1. Everything is bound to the data module's Tabelas and Alteracoes;
// the defaults and checks of a new alteration are the data module's.
class TCadAlteracaos : public MdiChildForm {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate.
    explicit TCadAlteracaos(QWidget *parent = nullptr);
    ~TCadAlteracaos() override;

    QLabel *Label1 = nullptr;
    TDBLookupCombo *LkTabela = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    TDBMemo *DBMemo1 = nullptr;
    TOrvoDBGrid *TabAlteracoes = nullptr;

    // Puts the entry window's list back into Alteracoes: the alterations of
    // the current table. Without an open catalogue it says so instead.
    void FormCreate();
    void FormClose(TCloseAction &Action) override;
};

// The program's one alteration entry window (none while it is closed).
extern QPointer<TCadAlteracaos> CadAlteracaos;

// The message shown when the alteration window opens with no catalogue.
QString catalogueClosedMessage();

} // namespace orvo
