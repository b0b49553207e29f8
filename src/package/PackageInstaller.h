#pragma once

#include "alter/AlterationRehearsal.h"
#include "package/ReportPackageInstaller.h"
#include "package/UpdateScript.h"
#include "signing/PackageSignature.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace orvo {

class TD;

// How far an installation is: the items of the script placed so far and the
// bytes of the application files unpacked so far.
struct InstallProgress {
    int itemsPlaced = 0;
    int itemsTotal = 0;
    qint64 bytesUnpacked = 0;
    qint64 bytesTotal = 0;
};

// Where one file of a package went.
struct PlacedFile {
    enum Kind {
        Program,        // ".exe": moved into the base folder B
        DatabaseScript, // ".dbu": moved into the database script folder
        Report,         // ".orvor": installed as a report package
        CompanyCopy,    // Replicar "S": copied into a company folder
        Library,        // DllDir "S": moved into the library folder L
        Unpacked,       // none of these: left in the application folder A
    };
    Kind kind = Unpacked;
    QString item;        // the item's section name (its path on the building machine)
    QString destination; // the file where it went
};

// The folders of one installation and what it did.
struct PackageInstallation {
    QString package;
    PackageSignature signature; // what the package's signature showed
    QString unpackFolder;       // U
    QString applicationFolder;  // A
    QString scriptFile;         // S, the package's update script unpacked into U
    QString configFile;         // C
    QString companyFolder;      // E
    QString companyList;        // emp.inf under E
    QString baseFolder;         // B
    QString libraryFolder;      // L: DllDir of the company list's first section
    QString scriptsFolder;      // ApDir/Upd_Base/Scripts
    QString databaseScript;     // the ".dbu" installed last; empty when none
    std::vector<PlacedFile> placed;
    std::vector<ReportInstallation> reports;
    bool alterationRun = false; // the alteration run was started
};

// The package installer: applies one update package (".OrvoSUpd") at a
// customer site through the data module's archive component Compact. The
// installer window TAtArquivos and `orvo install` both run it.
//
// install holds the site (SiteLock), empties the unpacking folder U
// (WinTemp/Orvo_Software_Update/) of what an earlier installation left there
// and checks the package's signature against the keys this computer trusts
// (checkPackageTrust), before anything is unpacked; then it goes through
// these steps, each a function below:
// - extractVersion: the version file "Dados.ver" into U (one extraction
//   pass, filtered by CompactExtractFile); it must read "1.4".
// - extractScript: the update script into U (a second pass); its Aplicativo
//   names the application, and the names it gives for the installer's own
//   folders must be bare names.
// - extractApplicationFiles: every other file into the application folder A
//   (U + Aplicativo), emptied first (a third pass).
// - findInstallationFolders: the configuration file C (WinDir/
//   <Aplicativo>.cfg) names the company configuration folder E ([EmpDir]
//   EmpDir); the company list emp.inf under E becomes the data module's
//   CompanyList, and its first section's DllDir the library folder L; the
//   base folder B is E without its last two levels. Each file is read once.
// - placeItem, for each item of the script in order: ".exe" moved into B,
//   ".dbu" moved into ApDir/Upd_Base/Scripts, ".orvor" installed as a report
//   package (placeByExtension); Replicar "S" copies it into every company
//   folder of B whose name begins with the name of the folder that held it
//   (replicateToCompanies); DllDir "S" moves it into L
//   (placeInLibraryFolder). A program or database script moved into place is
//   copied from there by these two flags and stays where it went.
// - finish: with a database script installed, the workspace opened on the
//   script and the alteration run started (OnAlterationRun); otherwise
//   "Arquivos Atualizados com sucesso".
//
// Every failure ends the installation after its message (then the silent
// abort) or with its error; what was placed before stays in place.
class PackageInstaller {
public:
    explicit PackageInstaller(TD &data);

    // The status line (LStatus of the window). The window gets its turn to
    // repaint after each change.
    std::function<void(const QString &)> OnStatus;
    std::function<void(const InstallProgress &)> OnProgress;
    // A file has been placed.
    std::function<void(const PlacedFile &)> OnPlaced;
    // Starts the alteration run over the companies of CompanyList; the
    // workspace is open on the package's script when it is called. Without
    // it no run is made.
    std::function<void()> OnAlterationRun;

    // The whole installation.
    void install(const QString &package);

    // The rehearsal of an installation: the package's signature and version
    // checked and its files unpacked as install does, but into a temporary
    // folder; where each file would go is reported through OnPlaced without
    // placing it, and with a database script OnAlterationRehearsal is given
    // what to rehearse (the package's catalogue over the site's companies)
    // while the unpacked files exist. Nothing at the site changes: no file
    // placed, no unpacking folder, no site lock, no leftover removed; the
    // data module's company list is given back as it was.
    void rehearse(const QString &package);
    std::function<void(const RehearsalTarget &)> OnAlterationRehearsal;

    const PackageInstallation &result() const { return m_result; }
    const InstallProgress &progress() const { return m_progress; }

private:
    void extractVersion();
    UpdateScript extractScript();
    void extractApplicationFiles(const UpdateScript &script);
    // rehearsing: nothing of earlier installations is removed.
    void findInstallationFolders(const UpdateScript &script, bool rehearsing = false);
    // Where the item's file would go, reported without placing it.
    void planItem(const ScriptItem &item);
    void placeItem(const ScriptItem &item);
    // ".dbu", ".exe", ".orvor": where the file is once placed (the item's
    // file itself for a report package); none for any other extension.
    std::optional<QString> placeByExtension(const QString &item, const QString &source);
    void replicateToCompanies(const QString &item, const QString &from);
    void placeInLibraryFolder(const QString &item, const QString &source, const QString &from);
    void finish();

    void setStatus(const QString &text);
    void reportProgress();
    void place(PlacedFile::Kind kind, const QString &item, const QString &destination);
    void extractPass(const QString &package, const QString &folder);
    void checkVersion();
    void moveFile(const QString &source, const QString &target);

    TD &m_data;
    // The file the passes read: the package, or the copy its signature was
    // checked on.
    QString m_source;
    PackageInstallation m_result;
    InstallProgress m_progress;
};

// Aplicativo names a folder inside U and a file in WinDir: a name without
// separators, not empty, not "." or "..".
bool isApplicationName(const QString &name);

} // namespace orvo
