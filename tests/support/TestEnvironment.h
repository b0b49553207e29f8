#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>

namespace orvo::test {

// Points every folder the program reads or writes (program folder, Windows
// folder, local application data, XDG folders, engine configuration, ODBC
// file) into a fresh temporary folder for as long as the object lives, and
// restores the previous values afterwards. Nothing of the person running the
// tests is ever touched.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    // The temporary folder and the folders inside it.
    QString root() const { return m_dir.path(); }
    QString apDir() const { return m_dir.path() + QStringLiteral("/ap"); }
    QString winDir() const { return m_dir.path() + QStringLiteral("/windows"); }
    QString localAppData() const { return m_dir.path() + QStringLiteral("/localappdata"); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString engineConfig() const { return configHome() + QStringLiteral("/orvo-software-update/engine.ini"); }

    // A path inside the temporary folder (parents created).
    QString path(const QString &relative) const;
    // Writes a file inside the temporary folder and returns its path.
    QString writeFile(const QString &relative, const QByteArray &bytes) const;
    // Sets one more environment variable, restored with the others.
    void set(const char *name, const QString &value);

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::pair<bool, QByteArray>> m_saved;
};

} // namespace orvo::test
