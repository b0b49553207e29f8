#pragma once

#include <QString>

namespace orvo {

// The system folders and the program's own folder, on Linux:
// - ApDir: the folder of the running executable, or for an installed program
//   its installation's program folder (ProgramInstallation.h, e.g.
//   /var/lib/orvo-software-update); ORVO_APDIR overrides both;
// - WinDir, where applications keep their ".cfg" files: ORVO_WINDIR, else
//   XDG_CONFIG_HOME, else ~/.config;
// - WinTemp, the local application data: ORVO_LOCALAPPDATA, else
//   XDG_DATA_HOME, else ~/.local/share;
// - SystemDir: the folder of the system's libraries (where the C library
//   lives, e.g. /usr/lib/x86_64-linux-gnu);
// - FileDrive: the drive that names the filesystem of ApDir (TOrvoDiskInfo).
// None of them ends with "/". Every property is read-only in effect: assigning
// any value recomputes the property from the system.
class TOrvoDir {
public:
    // Computes WinDir, ApDir, WinTemp and SystemDir, in this order;
    // FileDrive stays empty until it is assigned.
    TOrvoDir();

    QString WinDir() const { return m_winDir; }
    void SetWinDir(const QString &ignored);
    QString SystemDir() const { return m_systemDir; }
    void SetSystemDir(const QString &ignored);
    QString FileDrive() const { return m_fileDrive; }
    // Recomputes ApDir and FileDrive.
    void SetFileDrive(const QString &ignored);
    QString WinTemp() const { return m_winTemp; }
    void SetWinTemp(const QString &ignored);
    QString ApDir() const { return m_apDir; }
    void SetApDir(const QString &ignored);

    // The operating system, read by every computation of SystemDir. The
    // family is the NT-like one (2) once the system answered, -1 before or
    // when it did not; the name is what uname calls the system.
    int OsFamily() const { return m_osFamily; }
    QString OsName() const { return m_osName; }
    // PRETTY_NAME of /etc/os-release, upper-cased.
    QString ProductName() const { return m_productName; }
    QString UserName() const { return m_userName; }
    bool IsServer() const { return m_isServer; }

    // The folders themselves, for code that needs one without the component.
    static QString currentWinDir();
    static QString currentApDir();
    static QString currentWinTemp();
    static QString systemLibraryFolder();

private:
    void computeSystemDir();
    void queryOperatingSystem();

    QString m_winDir;
    QString m_systemDir;
    QString m_fileDrive;
    QString m_winTemp;
    QString m_apDir;

    int m_osFamily = -1;
    QString m_osName;
    QString m_productName;
    QString m_userName;
    bool m_isServer = false;
};

} // namespace orvo
