#pragma once

#include "alter/AlterationRun.h"
#include "ui/MdiChildForm.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QToolButton;

namespace orvo {

class TDBMemo;
struct RunReport;
class TOrvoDBGrid;

// The window "Alterar Banco de dados", where the alteration run lives and
// where its results are reviewed: the catalogue's alterations from a start
// day in the grid TabAlteracoes, and for the current one its script, its
// errors and the statements of the last run. "Atualizar Dados" runs the
// alterations (BexecClick), "Cancelar" marks them all as not done
// (BCanceClick). An MDI child, one at a time, freed when closed.
//
// The run is the core's (AlterationRun): the window binds its controls to
// the run's state and its buttons to the run's steps. While a run is in
// progress (it gives the message loop a turn before each company), the
// buttons, the date and the filter are disabled, a second activation leaves
// the list alone, and closing the window is deferred: it closes itself when
// the run ends.
//
// "Empresa" chooses one company of the company list (or the open database
// without one); the box "Na empresa" shows the current alteration's runs in
// that company's database, from its history: when, done or failed, and the
// errors. Sql, Erros and the grid's Alterado stay those of the last company
// run.
class TAlterarDbs : public MdiChildForm {
    Q_OBJECT

public:
    // Builds the window and runs FormCreate (inside the event guard: an error
    // is shown and the rest of FormCreate skipped). Works on the data module
    // D.
    explicit TAlterarDbs(QWidget *parent = nullptr);
    ~TAlterarDbs() override;

    // Controls, named as the program has always named them.
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr; // "Alterações a partir de"
    QDateEdit *D1 = nullptr;
    QCheckBox *ChListAtualizados = nullptr;
    QToolButton *Bexec = nullptr;      // "Atualizar Dados"
    QToolButton *BCance = nullptr;     // "Cancelar"
    QToolButton *BEnsaiar = nullptr;   // "Ensaiar": the run on copies, its outcome per company
    QToolButton *BRestaurar = nullptr; // "Restaurar": the chosen company's last snapshot put back
    QLabel *lEmpresa = nullptr;
    QLabel *LabelEmpresa = nullptr; // "Empresa"
    QComboBox *CbEmpresa = nullptr;
    TOrvoDBGrid *TabAlteracoes = nullptr;
    QGroupBox *GroupScript = nullptr;
    QGroupBox *GroupErros = nullptr;
    QGroupBox *GroupSql = nullptr;
    TDBMemo *MemoScript = nullptr;
    TDBMemo *MemoErros = nullptr;
    TDBMemo *MemoSql = nullptr;
    QGroupBox *GroupHistorico = nullptr; // "Na empresa"
    QPlainTextEdit *MemoHistorico = nullptr;
    QGroupBox *GroupEnsaio = nullptr; // "Ensaio": the last rehearsal's outcome per company
    QPlainTextEdit *MemoEnsaio = nullptr;

    AlterationRun &run() { return m_run; }

    // Handlers.
    void FormCreate();
    void FormActivate();
    void FormClose(TCloseAction &Action) override;
    void D1Change();
    void ChListAtualizadosClick();
    void BexecClick(QObject *Sender = nullptr);
    void BCanceClick(QObject *Sender = nullptr);
    void BEnsaiarClick();
    void BRestaurarClick();

    // Whether a close asked during a run waits for its end.
    bool closeDeferred() const { return m_closeDeferred; }

    // Lists the companies again and shows the current alteration's runs in
    // the one chosen.
    void ListarEmpresas();
    void MostrarHistorico();
    void MostrarEnsaio(const RunReport &relatorio);

protected:
    bool event(QEvent *event) override;

private:
    void showState();
    void watchActivation();

    AlterationRun m_run;
    bool m_closeDeferred = false;
    bool m_showing = false;
    bool m_watching = false;
};

} // namespace orvo
