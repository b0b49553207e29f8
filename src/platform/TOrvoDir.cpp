/*
 * Finds the folders the program works with and describes the running system. Each folder comes
 * from an ORVO_ environment variable when that is set and non-empty, else from a standard Qt
 * location or from where the executable is, and is then normalized by cleanFolder. The constructor
 * fills every folder and queries the system. Each Set method ignores its argument and recomputes
 * its value the same way, so a folder is moved by changing the environment before the call.
 */
#include "platform/TOrvoDir.h"

#include "platform/ProgramInstallation.h"
#include "platform/TOrvoDiskInfo.h"
#include "ui/CommonDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace orvo {

namespace {

// An absolute folder without a trailing "/" (the root stays "/").
QString cleanFolder(const QString &folder)
{
    // The empty check matters: a QDir made from an empty text is the current directory, so without
    // it an unset folder would become the working folder. Example: "/tmp/x/../y/" gives "/tmp/y".
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString fromEnvironment(const char *name)
{
    return qEnvironmentVariable(name);
}

QString readPrettyName()
{
    for (const char *file : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile f(QString::fromLatin1(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Only the first file that opens is read. If it has no PRETTY_NAME line, the result is
        // empty and the second file is not tried.
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (!line.startsWith("PRETTY_NAME="))
                continue;
            QString value = QString::fromUtf8(line.mid(int(qstrlen("PRETTY_NAME="))));
            // A value wrapped in matching double or single quotes loses them; a lone or mismatched
            // quote is kept.
            if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
                && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return value;
        }
        return QString();
    }
    return QString();
}

QString loginName()
{
    struct passwd pw {};
    struct passwd *result = nullptr;
    char buffer[4096];
    // The password database wins over LOGNAME, and LOGNAME wins over USER; a name found nowhere
    // gives an empty text.
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    QString name = qEnvironmentVariable("LOGNAME");
    return name.isEmpty() ? qEnvironmentVariable("USER") : name;
}

} // namespace

QString TOrvoDir::currentWinDir()
{
    const QString own = fromEnvironment("ORVO_WINDIR");
    return cleanFolder(own.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : own);
}

QString TOrvoDir::currentApDir()
{
    const QString own = fromEnvironment("ORVO_APDIR");
    if (!own.isEmpty())
        return cleanFolder(own);
    // The canonical path of /proc/self/exe resolves links to the real executable; when it cannot
    // be resolved, the program folder is empty.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (exe.isEmpty())
        return QString();
    // An installed program cannot keep its files beside itself in bin/.
    if (const std::optional<ProgramInstallation> installed = programInstallationOf(exe))
        return installed->programFolder;
    return cleanFolder(QFileInfo(exe).absolutePath());
}

QString TOrvoDir::currentWinTemp()
{
    const QString own = fromEnvironment("ORVO_LOCALAPPDATA");
    return cleanFolder(own.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : own);
}

QString TOrvoDir::systemLibraryFolder()
{
    // The folder of the C library that this process loaded.
    Dl_info info{};
    // dladdr names the shared object holding fopen, which is the C library this process loaded.
    // The folder of its canonical path is the answer; /usr/lib is used only when that lookup
    // fails.
    if (::dladdr(reinterpret_cast<void *>(&std::fopen), &info) != 0 && info.dli_fname) {
        const QString lib = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
        if (!lib.isEmpty())
            return QFileInfo(lib).absolutePath();
    }
    return QStringLiteral("/usr/lib");
}

TOrvoDir::TOrvoDir()
{
    m_winDir = currentWinDir();
    m_apDir = currentApDir();
    m_winTemp = currentWinTemp();
    computeSystemDir();
    // The next query of the operating system reads the names afresh.
    m_osName.clear();
    m_productName.clear();
}

void TOrvoDir::SetWinDir(const QString &)
{
    m_winDir = currentWinDir();
}

void TOrvoDir::SetSystemDir(const QString &)
{
    computeSystemDir();
}

void TOrvoDir::SetFileDrive(const QString &)
{
    m_apDir = currentApDir();
    m_fileDrive = driveOfPath(m_apDir);
}

void TOrvoDir::SetWinTemp(const QString &)
{
    m_winTemp = currentWinTemp();
}

void TOrvoDir::SetApDir(const QString &)
{
    m_apDir = currentApDir();
}

void TOrvoDir::queryOperatingSystem()
{
    if (m_osName.isEmpty()) {
        struct utsname name {};
        if (::uname(&name) == 0) {
            m_osFamily = 2; // NT-like: system libraries in one folder of their own
            m_osName = QString::fromLocal8Bit(name.sysname);
        } else {
            ShowMessage(QStringLiteral("erro obtendo versao do Windows"));
        }
    }
    // The system name is read only while it is empty, but the product and user names are read on
    // every call. The product name is upper-cased before the search, so "Server" in any case sets
    // m_isServer.
    m_productName = readPrettyName();
    m_userName = loginName();
    m_productName = m_productName.toUpper();
    m_isServer = m_productName.contains(QLatin1String("SERVER"));
}

void TOrvoDir::computeSystemDir()
{
    queryOperatingSystem();
    // The family is set only when uname succeeds, so while it is negative the system folder keeps
    // its earlier value.
    if (m_osFamily < 0) {
        ShowMessage(QStringLiteral("Impossível definir versao do sistema operacional"));
        return;
    }
    m_systemDir = systemLibraryFolder();
}

} // namespace orvo
