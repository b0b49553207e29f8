#pragma once

#include <QString>

namespace orvo {

// The windows that the file dispatch opens. The data module may not open
// windows itself, so the desktop program hands it an implementation (its main
// window); each function is one branch's window step. Without one, or where a
// window does not exist yet, a branch opens nothing and says nothing.
class DispatchWindows {
public:
    virtual ~DispatchWindows();

    // ".upd": the script editor TGerarArquivos, loading the script (LoadScript).
    virtual void openScriptEditor(const QString &script);
    // ".OrvoSUpd": the package installer TAtArquivos, installing the package
    // (InstallPackage).
    virtual void openPackageInstaller(const QString &package);
    // ".dbu": the alteration run window TAlterarDbs, started at once
    // (BexecClick with the data module as sender).
    virtual void openAlterationRun();
    // ".dbu" that is a catalogue database: the catalogue window of the
    // alterations, TCadAlteracaos.
    virtual void openCatalogue();
    // ".orvor": the report package installer; it opens no window.
    virtual void installReportPackage(const QString &package);
};

} // namespace orvo
