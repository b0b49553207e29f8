#pragma once

#include "package/PackageInstaller.h"
#include "ui/BackgroundWork.h"
#include "ui/MdiChildForm.h"

#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace orvo {

// The package installer window "Atualizar Arquivos": a panel filling the
// window with the bold status label LStatus ("Estado") and, beside it, a bar
// showing the items placed and the bytes unpacked. An MDI child, one at a
// time, shown maximised and freed when closed. The installation itself is
// the core's (PackageInstaller); the window shows how far it is.
//
// The installation runs on a worker thread with a data module of its own,
// so that the window repaints and the program answers meanwhile (a dialog
// opened during it does not pause it). Closing the window then is refused
// (FormClose leaves caNone), and a second installation, or one while other
// long work is in progress, is refused with a message. Below the status the
// summary MemoResumo lists where every file went; a failed installation says
// so in the status line. The alteration run of a package with a database
// script starts once the installation has ended.
class TAtArquivos : public MdiChildForm {
    Q_OBJECT

public:
    explicit TAtArquivos(QWidget *parent = nullptr);
    ~TAtArquivos() override;

    QFrame *Panel1 = nullptr;
    QLabel *LStatus = nullptr;
    QProgressBar *PbProgresso = nullptr;
    QPlainTextEdit *MemoResumo = nullptr;

    // Starts the alteration run once a database script was installed (the
    // main window opens the alteration window and runs it).
    std::function<void()> OnAlterationRun;

    // Starts installing the package, showing its progress.
    void InstallPackage(const QString &package);

    bool Installing() const { return m_work.running(); }
    // Asks the installation to stop before its next step or file.
    void StopInstalling() { m_work.requestStop(); }
    // Waits for the installation's end (the window's thread answers its
    // questions meanwhile).
    void waitForInstall() { m_work.waitForEnd(); }
    // What the last installation did, as far as it came.
    const PackageInstallation &lastInstallation() const { return m_last; }

    // Freed when closed; kept open while installing.
    void FormClose(TCloseAction &Action) override;

private:
    void showProgress(const InstallProgress &progress);
    void showPlaced(const PlacedFile &placed);
    void installEnded();

    BackgroundWork m_work;
    PackageInstallation m_last;
};

// The text of the progress bar: "2 de 5 itens · 1,2 MB de 3,4 MB descompactados".
QString installProgressText(const InstallProgress &progress);
// One line of the summary: what kind of file went where.
QString placedFileText(const PlacedFile &placed);

} // namespace orvo
