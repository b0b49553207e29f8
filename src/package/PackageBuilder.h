#pragma once

#include "package/UpdateScript.h"
#include "signing/SigningKeys.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvo {

class TD;

// What one build did.
struct PackageBuild {
    bool archiveMode = true;
    // Archive mode: the package written.
    QString packageFile;
    // The id of the key that signed it; empty when unsigned.
    QString signedBy;
    // Copy mode: the files written, replication copies included, and how
    // many listed files were not copied (each reported as it happened).
    QStringList copies;
    int failures = 0;
};

// The package builder behind "Copiar" of the script editor and `orvo build`.
//
// A destination of three characters or more is a folder: the rows are packed
// into the package <destination>/<PackageName>.OrvoSUpd through the data
// module's archive component Compact, each row in an Open / AddDirectory or
// AddFile / Close of its own, then the script ScriptFileName and a fresh
// version file "Dados.ver" ("1.4", written in WinTemp). A shorter
// destination names a drive ("D:"): each listed file is copied to the same
// path on that drive without its own drive prefix, and a file marked
// "Replicar" goes into every company folder beside its target's folder.
//
// Drives name folders of this machine (C: the root folder, other letters the
// [Drives] table). Rows without a path are skipped. Everything that would
// make a wrong package is refused, with a message and the silent abort,
// before anything changes: no script, a script whose name does not end in
// ".upd" (the installer would not find it), a script without a valid
// CompatedFileName, an unknown drive, a listed file or folder that does not
// exist, a listed script (".upd"), a listed file that a later entry of the
// same bare name would replace at installation, a package that could pass
// the format's 2 GiB.
// The package is written under a temporary name beside the old one and
// replaces it only when complete: a failed or killed build leaves the old
// package as it was.
// Scripts inside listed folders are left out: the installer would take the
// first of them for the package's own script.
class PackageBuilder {
public:
    explicit PackageBuilder(TD &data);

    // The window closes the workspace for the build and opens it again on
    // the script afterwards; the command line has no workspace.
    void SetUsesWorkspace(bool value) { m_usesWorkspace = value; }
    // Signs the package with the key as the build's last step (archive
    // mode; a copy to a drive makes no package).
    void SetSigningKey(const SecretKey &key) { m_signingKey = key; }

    // The whole build, ending with the plain message "Copia Terminada".
    PackageBuild build(const ScriptItems &rows, const QString &destination);

    // Bytes of the listed files gone into the package (as blocks are
    // written) or copied, of all of them.
    std::function<void(qint64 done, qint64 total)> OnProgress;
    // Asked before each listed file: true stops the build there (the silent
    // abort); a package build then leaves the old package as it was.
    std::function<bool()> Interromper;

private:
    void stopIfAsked();
    void progress(qint64 bytes);
    void buildArchive(const ScriptItems &items, const QString &folder, PackageBuild &result);
    void copyToDrive(const ScriptItems &items, const QString &driveRoot, PackageBuild &result);

    TD &m_data;
    bool m_usesWorkspace = true;
    std::optional<SecretKey> m_signingKey;
    qint64 m_done = 0;
    qint64 m_total = 0;
    qint64 m_reported = 0;
};

// Archive mode needs a destination of at least three characters.
bool isArchiveDestination(const QString &destination);

// The destination the script editor starts with: the program's Upd_Base
// folder.
QString defaultPackageDestination();

// Writes the version file "Dados.ver" (one line "1.4" and CR LF) into the
// folder, creating the folder when needed, always under that spelling (a file
// of that name in other capitals is left alone). Returns its path.
QString writeVersionFile(const QString &folder);

} // namespace orvo
