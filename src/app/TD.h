#pragma once

#include "app/DispatchWindows.h"
#include "lib/IniFile.h"
#include "lib/TOrvoDir.h"
#include "lib/TOrvoDiskInfo.h"
#include "lib/UserInterface.h"

#include <QObject>
#include <QString>

#include <memory>

namespace orvo {

// The program's one data module: the components and state that every window
// shares, and the operations on them. Created first at start-up and kept
// until the program ends; the program reaches it through the global D.
//
// Its operations live in one file per family: TD.cpp (creation, the open
// dialog), TDDispatch.cpp (DispatchFile), TDWorkspace.cpp (the workspace
// databases).
class TD : public QObject {
    Q_OBJECT

public:
    // Runs DataModuleCreate.
    explicit TD(QObject *parent = nullptr);
    // Runs DataModuleDestroy.
    ~TD() override;

    // -- Components ---------------------------------------------------------
    TOrvoDir Dir;
    // Drive "C"; its DiskSerial tells the build workstation apart.
    TOrvoDiskInfo Disk;
    TOrvoDiskInfo OrvoDiskInfo1;
    // The open dialog: default extension "upd" and the five filters; the
    // initial folder and filter index are set before each use.
    OpenFileRequest Abre;

    // -- State carried from one window to another ---------------------------
    // The installation's company list (emp.inf), set by the package installer
    // and read by the alteration run; none until then.
    std::unique_ptr<IniFile> CompanyList;
    // Full path of the current update script.
    QString ScriptFileName;
    // Base name of the package file (the script's CompatedFileName).
    QString PackageName;
    // The package's script has been taken in the current extraction pass.
    bool ScriptExtracted = false;
    // The extraction is in its application-files pass.
    bool ExtractingAppFiles = false;

    void DataModuleCreate();
    void DataModuleDestroy();

    // -- Operations ---------------------------------------------------------
    // Acts on a file by its extension, compared exactly (letter case
    // included): ".upd", ".OrvoSUpd", ".dbu", ".orvor"; any other does nothing.
    void DispatchFile(const QString &FileName);
    // Opens the catalogue and the target database that a script names.
    void OpenWorkspace(const QString &ScriptName);
    // Closes both workspace databases.
    void CloseWorkspace();

    // Prepares Abre for one use: creates ApDir/Upd_Base/Scripts, and on the
    // build workstation starts on the scripts (filter 1, that folder),
    // elsewhere on the packages (filter 2, ApDir/Upd_Base).
    const OpenFileRequest &prepareOpenDialog();
    // Whether this machine is the build workstation: the disk serial of C
    // equals the one the program builds from its codes.
    bool isBuildWorkstation() const;

    // The windows of the dispatch; none by default.
    DispatchWindows *dispatchWindows() const { return m_windows; }
    void setDispatchWindows(DispatchWindows *windows) { m_windows = windows; }

private:
    DispatchWindows *m_windows = nullptr;
};

// The program's data module (set by the entry; tests set their own).
extern TD *D;

// The disk serial of the build workstation, built at run time from codes.
QString buildWorkstationSerial();

} // namespace orvo
