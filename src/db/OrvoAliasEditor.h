#pragma once

#include "db/Session.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace orvo {

namespace db {
class TTable;
}

// Kinds of alias the editor makes: three engine drivers and an ODBC data
// source. Only MsAccess (an SQLite file) can be opened by this build.
enum TAliasType { MsAccess = 0, INTRBASE = 1, STANDARD = 2, MsAccessOdbc = 3 };

// Makes an alias of the database engine (or an ODBC data source) point at a
// file or folder: finds out whether it exists and where it points, deletes one
// that points elsewhere, creates it with the wanted path. Works through the
// default session, switching it to ConfigMode for each operation. Alias
// changes reach the engine configuration (or, for ODBC, the user's ODBC file)
// at once.
class TOrvoAliasEditor : public QObject {
    Q_OBJECT
public:
    explicit TOrvoAliasEditor(QObject *parent = nullptr);
    ~TOrvoAliasEditor() override;

    db::TConfigMode ConfigMode() const { return m_configMode; }
    void SetConfigMode(db::TConfigMode mode) { m_configMode = mode; }
    QString DefaultAlias() const { return m_defaultAlias; }
    void SetDefaultAlias(const QString &alias) { m_defaultAlias = alias; }
    QString DefaultPath() const { return m_defaultPath; }
    void SetDefaultPath(const QString &path) { m_defaultPath = path; }
    TAliasType DriveType() const { return m_driveType; }
    // Also sets the driver name and the path parameter; for MsAccess it runs
    // CheckAccessDriver.
    void SetDriveType(TAliasType type);
    const QStringList &Params() const { return m_params; }
    void SetParams(const QStringList &params) { m_params = params; }
    // The driver name (for ODBC the ODBC driver's description) and the name
    // of the parameter that holds the path, as the drive type set them.
    QString DriverName() const { return m_driverName; }
    QString PathParam() const { return m_pathParam; }

    void EnsureAlias(const QString &path);
    void DropStaleAlias(const QString &path);
    bool AliasExists();
    bool AliasPointsTo(const QString &path);
    QString GetAliasPath();
    QString GetAliasDriver(const QString &aliasName);
    void GetAliasParams(const QString &aliasName, QStringList &list);
    void DeleteAlias(const QString &aliasName);
    bool CheckAccessDriver();

    void ActivateSession();
    void ApplyConfigMode();
    void RestoreConfigMode();

private:
    void WriteAlias(QStringList list);
    void CreateOdbcSource(const QString &name, const QString &path);
    bool OdbcSourceExists(const QString &name);

    db::TConfigMode m_configMode = db::cfmPersistent;
    QString m_defaultAlias;
    QString m_defaultPath;
    TAliasType m_driveType = STANDARD;
    QStringList m_params;
    QString m_driverName;
    QString m_pathParam;
    db::TConfigMode m_savedConfigMode = db::cfmPersistent;
};

// Texts of the ODBC kind.
inline const QString OdbcAccessDriver = QStringLiteral("Driver para o Microsoft Access (*.mdb)");

// Makes the alias aliasName of the given kind point at path, creating or
// replacing it. For MsAccess the path is the database file: a missing file
// stops the caller's operation through Fail with the network message.
// Failures while changing the alias are shown as an information and dropped.
void SetAliasPath(const QString &aliasName, const QString &path, TAliasType aliasType);

// Puts a table in the given order (letter case ignored when comparing with
// the current one; a different order closes the table first) and opens it.
void SetTableIndex(db::TTable &table, const QString &indexFieldNames);

// What "ask the application to terminate" does: the desktop program installs
// a hook that ends its event loop; the console and tests install none, so
// nothing is ended. Returns the previous hook.
std::function<void()> setTerminationHook(std::function<void()> hook);
// Whether a termination has been asked since the program started (or since
// the flag was last cleared).
bool terminationRequested();
void clearTerminationRequest();

} // namespace orvo
