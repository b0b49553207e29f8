/*
 * Points the program's folders and environment variables into a fresh temporary folder for the
 * object's lifetime. On destruction it puts back each variable it changed. path and writeFile make
 * files inside that folder, creating parent folders as needed.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvo::test {

TestEnvironment::TestEnvironment()
{
    // The folders are created before the variables point at them, so the program finds them
    // existing.
    for (const QString &d : {apDir(), winDir(), localAppData(), configHome(), dataHome()})
        QDir().mkpath(d);
    set("ORVO_APDIR", apDir());
    set("ORVO_WINDIR", winDir());
    set("ORVO_LOCALAPPDATA", localAppData());
    set("XDG_CONFIG_HOME", configHome());
    set("XDG_DATA_HOME", dataHome());
    set("ORVO_ENGINE_CONFIG", engineConfig());
    set("ODBCINI", m_dir.path() + QStringLiteral("/odbc.ini"));
    set("HOME", m_dir.path() + QStringLiteral("/home"));
}

TestEnvironment::~TestEnvironment()
{
    // A variable that was unset before is unset again rather than left empty.
    for (const auto &[name, saved] : m_saved) {
        if (saved.first)
            qputenv(name.constData(), saved.second);
        else
            qunsetenv(name.constData());
    }
}

void TestEnvironment::set(const char *name, const QString &value)
{
    // emplace does not overwrite an existing entry, so setting one variable twice still restores
    // the value from before the first set.
    m_saved.emplace(QByteArray(name), std::make_pair(qEnvironmentVariableIsSet(name), qgetenv(name)));
    qputenv(name, value.toUtf8());
}

QString TestEnvironment::path(const QString &relative) const
{
    QString p = m_dir.path() + QLatin1Char('/') + relative;
    // Only the parent folders are created, never the file itself.
    QDir().mkpath(QFileInfo(p).absolutePath());
    return p;
}

QString TestEnvironment::writeFile(const QString &relative, const QByteArray &bytes) const
{
    QString p = path(relative);
    QFile f(p);
    // If the open fails, the path is still returned and no file is there.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

} // namespace orvo::test
