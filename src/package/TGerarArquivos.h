#pragma once

#include "package/PackageBuilder.h"
#include "package/UpdateScript.h"
#include "ui/BackgroundWork.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableWidget;
class QToolButton;

namespace orvo {

// The script editor "Gerar Arquivo de Atualizacao": the items of an update
// script in the grid Arquivos (one row per item, then one empty row for
// typing a new path), the destination CbDestino, and the buttons "Copiar"
// (build the package), "Arquivo" (add a file) and "Salvar" (write the items'
// flags into the script). An MDI child, one at a time, freed when closed.
// The work is done by the core (UpdateScript, PackageBuilder); the window
// shows the rows and passes them on.
class TGerarArquivos : public QWidget {
    Q_OBJECT

public:
    // Builds the window and runs FormCreate.
    explicit TGerarArquivos(QWidget *parent = nullptr);
    ~TGerarArquivos() override;

    // Controls, named as the program has always named them.
    QTableWidget *Arquivos = nullptr;
    QLabel *Label1 = nullptr; // "Destino"
    QComboBox *CbDestino = nullptr;
    QToolButton *BCopiar = nullptr;
    QToolButton *BAddList = nullptr;
    QToolButton *BSalva = nullptr;
    // The signing key: a secret key file (NAME.key) with which "Copiar"
    // signs the package it builds; empty, packages are not signed. Kept in
    // the program's settings.
    QLabel *LChave = nullptr; // "Assinar com"
    QLineEdit *EdChave = nullptr;
    QToolButton *BChave = nullptr;
    // How far "Copiar" is: the bytes of the listed files built in or copied.
    QProgressBar *PbCopia = nullptr;

    // Ties the disk information of the data module to the program's drive,
    // enables "Copiar" and "Arquivo", writes the column titles.
    void FormCreate();
    // Fills the grid from a script and takes its package name; loading again
    // replaces the rows.
    void LoadScript(const QString &path);
    // Puts the path into the empty row for typing and adds a new empty row.
    // A full list is refused with a message.
    void AddFileRow(const QString &path);
    // "Arquivo": adds a file chosen in the open dialog; a path already listed
    // (compared exactly) is refused with a message.
    void BAddListClick();
    // "Salvar": writes the rows into the current script.
    void BSalvaClick();
    // "Copiar": builds the package (or copies the files to a drive) on a
    // worker thread, the window showing its progress; with a signing key,
    // asks for its passphrase first when it has one and signs the package
    // as the build's last step. The workspace is closed for the build and
    // opened again on the script afterwards.
    void BCopiarClick();
    bool Building() const { return m_work.running(); }
    // Asks the build to stop before its next listed file.
    void StopBuilding() { m_work.requestStop(); }
    // Waits for the build's end (the window's thread answers its questions
    // meanwhile).
    void waitForBuild() { m_work.waitForEnd(); }
    // The signing key's "...": chooses a secret key file.
    void BChaveClick();
    // Keeps the signing key typed or chosen in the settings.
    void EdChaveEditingFinished();

    // Wide enough for the four columns.
    QSize sizeHint() const override;

    // The rows below the header, the empty row for typing included.
    ScriptItems rows() const;
    // What the last "Copiar" did.
    const PackageBuild &lastBuild() const { return m_lastBuild; }

protected:
    // A close asked during a build waits until it is over.
    void closeEvent(QCloseEvent *event) override;

private:
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    void appendEmptyRow();
    void ArquivosCellChanged(int row, int column);
    void buildEnded();

    bool m_filling = false;
    bool m_closeDeferred = false;
    PackageBuild m_lastBuild;
    BackgroundWork m_work;
};

} // namespace orvo
