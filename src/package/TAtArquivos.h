#pragma once

#include "package/PackageInstaller.h"
#include "ui/MdiChildForm.h"

#include <functional>

class QFrame;
class QLabel;
class QProgressBar;

namespace orvo {

// The package installer window "Atualizar Arquivos": a panel filling the
// window with the bold status label LStatus ("Estado") and, beside it, a bar
// showing the items placed and the bytes unpacked. An MDI child, one at a
// time, shown maximised and freed when closed. The installation itself is
// the core's (PackageInstaller); the window shows how far it is.
//
// While an installation runs the window lets the program's other events
// run (it repaints); closing it then is refused (FormClose leaves caNone),
// and a second installation asked of it is refused with a message, so that
// the running one never works on a window that is gone.
class TAtArquivos : public MdiChildForm {
    Q_OBJECT

public:
    explicit TAtArquivos(QWidget *parent = nullptr);
    ~TAtArquivos() override;

    QFrame *Panel1 = nullptr;
    QLabel *LStatus = nullptr;
    QProgressBar *PbProgresso = nullptr;

    // Starts the alteration run once a database script was installed (the
    // main window opens the alteration window and runs it).
    std::function<void()> OnAlterationRun;

    // Installs the package, showing its progress.
    void InstallPackage(const QString &package);

    bool Installing() const { return m_installing; }
    // What the last installation did, as far as it came.
    const PackageInstallation &lastInstallation() const { return m_last; }

    // Freed when closed; kept open while installing.
    void FormClose(TCloseAction &Action) override;

private:
    void showProgress(const InstallProgress &progress);

    bool m_installing = false;
    PackageInstallation m_last;
};

// The text of the progress bar: "2 de 5 itens · 1,2 MB de 3,4 MB descompactados".
QString installProgressText(const InstallProgress &progress);

} // namespace orvo
