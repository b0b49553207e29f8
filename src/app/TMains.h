#pragma once

#include "workspace/DispatchWindows.h"

#include <QMainWindow>

class QAction;
class QFrame;
class QMdiArea;
class QMenu;
class QToolButton;

namespace orvo {

// The main window: an MDI frame with the toolbar panel ("Abrir",
// "Alterar Db", "Sair") and the menus "Cadastrar" and "Executar", whose
// entries open the system's windows as MDI children, one per class. It also
// gives the data module the windows of the file dispatch. Closing it ends the
// program.
class TMains : public QMainWindow, public DispatchWindows {
    Q_OBJECT

public:
    // Builds the window and runs FormCreate (inside the event guard: an error
    // is shown and the rest of FormCreate skipped).
    explicit TMains(QWidget *parent = nullptr);
    ~TMains() override;

    QMdiArea *MdiArea() const { return m_mdiArea; }

    // Controls, named as the program has always named them.
    QFrame *Panel1 = nullptr;
    QToolButton *BAbre = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QMenu *Cadastrar1 = nullptr;
    QAction *InformarAlteraes1 = nullptr;
    QAction *CriarTabelas1 = nullptr;
    QAction *CadastrarAes1 = nullptr;
    QAction *CriarArquivodeAtualizao1 = nullptr;
    QMenu *Executar1 = nullptr;
    QAction *ExecutarAtualizaesdoArquivo1 = nullptr;
    QAction *ExecutarAlteraes1 = nullptr;

    // Handlers. FormCreate registers the file types and writes the default
    // company file; BAbreClick runs the open dialog and dispatches the file
    // chosen (the entry calls it too).
    void FormCreate();
    void BAbreClick();
    void SpeedButton3Click();
    void InformarAlteraes1Click();
    void CriarTabelas1Click();
    void CadastrarAes1Click();
    void CriarArquivodeAtualizao1Click();
    void ExecutarAtualizaesdoArquivo1Click();
    void ExecutarAlteraes1Click();

    // The windows of the file dispatch.
    void openScriptEditor(const QString &script) override;
    void openPackageInstaller(const QString &package) override;
    void openAlterationRun() override;
    void installReportPackage(const QString &package) override;
    void openCatalogue() override;

protected:
    // With long work in progress (an alteration run, an installation, a
    // build) the person is asked whether to stop it; stopped at its next
    // safe point, the program then ends. Answered No, it goes on.
    void closeEvent(QCloseEvent *event) override;

private:
    QToolButton *addSpeedButton(const char *name, const QString &caption, const QPixmap &glyph);

    QMdiArea *m_mdiArea = nullptr;
};

} // namespace orvo
