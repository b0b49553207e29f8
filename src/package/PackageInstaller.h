#pragma once

#include "package/ReportPackageInstaller.h"
#include "signing/PackageSignature.h"

#include <QString>
#include <QStringList>

#include <functional>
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
    QString unpackFolder;      // U
    QString applicationFolder; // A
    QString scriptFile;        // S, the package's update script unpacked into U
    QString configFile;        // C
    QString companyFolder;     // E
    QString companyList;       // emp.inf under E
    QString baseFolder;        // B
    QString scriptsFolder;     // ApDir/Upd_Base/Scripts
    QString databaseScript;    // the ".dbu" installed last; empty when none
    std::vector<PlacedFile> placed;
    std::vector<ReportInstallation> reports;
    bool alterationRun = false; // the alteration run was started
};

// The package installer: applies one update package (".OrvoSUpd") at a
// customer site through the data module's archive component Compact.
//
// 1. Three extraction passes, each filtered by CompactExtractFile (set on
//    Compact for the pass): the version file "Dados.ver" and the script into
//    the unpacking folder U (WinTemp/Orvo_Software_Update/), then every other
//    file into the application folder A (U + the script's Aplicativo). Files
//    that an earlier installation left there are removed first, so every
//    check and every placing sees this package only.
// 2. The version must read "1.4". The configuration file C
//    (WinDir/<Aplicativo>.cfg) names the company configuration folder E
//    ([EmpDir] EmpDir); the company list emp.inf under E becomes the data
//    module's CompanyList; the base folder B is E without its last two
//    levels.
// 3. Each item of the script, in order: ".exe" moved into B, ".dbu" moved
//    into ApDir/Upd_Base/Scripts, ".orvor" installed as a report package;
//    Replicar "S" copies it into every company folder of B whose name begins
//    with the name of the folder that held it; DllDir "S" moves it into the
//    library folder L (DllDir of the company list's first section). A
//    program or database script moved into place is copied from there by
//    these two flags and stays where it went.
// 4. With a database script installed: the workspace opened on the script
//    and the alteration run started (OnAlterationRun); otherwise
//    "Arquivos Atualizados com sucesso".
//
// Before anything is unpacked, the package's signature is checked against
// the keys this computer trusts (checkPackageTrust), and the names the
// script gives for the installer's own folders must be bare names.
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
    void InstallPackage(const QString &package);

    const PackageInstallation &result() const { return m_result; }
    const InstallProgress &progress() const { return m_progress; }

private:
    void setStatus(const QString &text);
    void reportProgress();
    void place(PlacedFile::Kind kind, const QString &item, const QString &destination);
    void extractPass(const QString &package, const QString &folder);
    void checkVersion();
    void moveFile(const QString &source, const QString &target);

    TD &m_data;
    PackageInstallation m_result;
    InstallProgress m_progress;
};

// Aplicativo names a folder inside U and a file in WinDir: a name without
// separators, not empty, not "." or "..".
bool isApplicationName(const QString &name);

} // namespace orvo
