/*
 * Keeps a named database alias pointing at a given path. For most kinds the alias lives in the
 * default session's configuration, reached through SessionScope, which activates the session and
 * switches it to the editor's configuration mode around each call. For the ODBC kind, the alias is
 * a set of sections in the ODBC ini file. SetAliasPath drives the usual order of calls: set the
 * name and kind, drop an alias that points elsewhere, then write one if none exists. A
 * process-wide flag and hook let CheckAccessDriver ask the program to end after it rewrites a
 * setting.
 */
#include "db/OrvoAliasEditor.h"

#include "dialect/ServerConnection.h"

#include "db/EngineConfig.h"
#include "db/Table.h"
#include "platform/IniFile.h"
#include "platform/PathNames.h"
#include "platform/TOrvoDir.h"
#include "ui/CommonDialogs.h"
#include "ui/OrvoError.h"
#include "ui/UserInterface.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>

namespace orvo {

namespace {

// Function-local statics exist on first use, whatever order the files' static objects are
// initialised in.
std::function<void()> &terminationHook()
{
    static std::function<void()> hook;
    return hook;
}

bool &terminationFlag()
{
    static bool flag = false;
    return flag;
}

// The flag is set before the hook runs, so a hook that calls terminationRequested sees true.
void requestTermination()
{
    terminationFlag() = true;
    if (terminationHook())
        terminationHook()();
}

// A modal box with only an OK button; closing it also counts as OK.
void showInformation(const QString &text)
{
    Dialog d;
    d.kind = DialogKind::Information;
    d.caption = captions::Information;
    d.text = text;
    d.buttons = {{Answer::Ok, captions::Ok}};
    d.closeAnswer = Answer::Ok;
    ui().ask(d);
}

// The value of "name=value" among parameter lines (name without letter case).
QString valueOf(const QStringList &lines, const QString &name)
{
    // The first matching line wins. eq > 0 skips lines with no "=" and lines that start with it.
    // The value is returned as written, untrimmed: "PATH=/data" gives "/data".
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

// Runs an operation with the default session active and in the editor's
// configuration mode, restoring the mode afterwards, also on failure.
class SessionScope {
public:
    // The session is activated before its mode is read and saved in ApplyConfigMode.
    explicit SessionScope(TOrvoAliasEditor &editor) : m_editor(editor)
    {
        m_editor.ActivateSession();
        m_editor.ApplyConfigMode();
    }
    ~SessionScope() { m_editor.RestoreConfigMode(); }

private:
    TOrvoAliasEditor &m_editor;
};

const QString kOdbcSources = QStringLiteral("ODBC Data Sources");

} // namespace

// Returns the previous hook so a caller can restore it after a temporary replacement.
std::function<void()> setTerminationHook(std::function<void()> hook)
{
    std::function<void()> previous = terminationHook();
    terminationHook() = std::move(hook);
    return previous;
}

bool terminationRequested()
{
    return terminationFlag();
}

// Clears only the flag; the hook stays set.
void clearTerminationRequest()
{
    terminationFlag() = false;
}

// Starts in persistent mode with the default kind; since that kind is not MsAccess, constructing
// an editor runs no driver check.
TOrvoAliasEditor::TOrvoAliasEditor(QObject *parent) : QObject(parent)
{
    m_configMode = db::cfmPersistent;
    SetDriveType(STANDARD);
}

TOrvoAliasEditor::~TOrvoAliasEditor() = default;

// The driver name and the parameter that carries the path both follow the kind. Choosing MsAccess
// also runs CheckAccessDriver, which may show messages and ask the program to end.
void TOrvoAliasEditor::SetDriveType(TAliasType type)
{
    m_driveType = type;
    switch (type) {
    case MsAccess:
        m_driverName = QStringLiteral("MSACCESS");
        m_pathParam = QStringLiteral("DATABASE NAME");
        CheckAccessDriver();
        break;
    case INTRBASE:
        m_driverName = QStringLiteral("INTRBASE");
        m_pathParam = QStringLiteral("SERVER NAME");
        break;
    case STANDARD:
        m_driverName = QStringLiteral("PARADOX");
        m_pathParam = QStringLiteral("PATH");
        break;
    case MsAccessOdbc:
        m_driverName = OdbcAccessDriver;
        m_pathParam = QStringLiteral("ODBC DSN");
        break;
    }
}

void TOrvoAliasEditor::ActivateSession()
{
    if (!db::Session().Active())
        db::Session().SetActive(true);
}

void TOrvoAliasEditor::ApplyConfigMode()
{
    // The session's current mode is kept so that RestoreConfigMode can put it back.
    m_savedConfigMode = db::Session().ConfigMode();
    db::Session().SetConfigMode(m_configMode);
}

void TOrvoAliasEditor::RestoreConfigMode()
{
    db::Session().SetConfigMode(m_savedConfigMode);
}

bool TOrvoAliasEditor::AliasExists()
{
    // The ODBC kind is checked in the ini file, without touching the session.
    if (m_driveType == MsAccessOdbc)
        return OdbcSourceExists(m_defaultAlias);
    SessionScope scope(*this);
    return db::Session().IsAlias(m_defaultAlias);
}

QString TOrvoAliasEditor::GetAliasDriver(const QString &aliasName)
{
    // The ODBC kind returns the fixed driver name without any lookup; the other kinds return empty
    // text when the alias is absent.
    if (m_driveType == MsAccessOdbc)
        return OdbcAccessDriver;
    SessionScope scope(*this);
    if (!AliasExists())
        return QString();
    return db::Session().GetAliasDriverName(aliasName);
}

void TOrvoAliasEditor::GetAliasParams(const QString &aliasName, QStringList &list)
{
    SessionScope scope(*this);
    if (AliasExists())
        db::Session().GetAliasParams(aliasName, list);
}

// The parameter that holds the path depends on the alias's driver. For ODBC, the DBQ entry is
// read, and a missing entry yields the text "NULL". Drivers not listed here give empty text.
QString TOrvoAliasEditor::GetAliasPath()
{
    QString result;
    const QString driver = GetAliasDriver(m_defaultAlias);
    QStringList params;
    if (driver == QLatin1String("STANDARD")) {
        GetAliasParams(m_defaultAlias, params);
        result = valueOf(params, QStringLiteral("PATH"));
    } else if (driver == QLatin1String("INTRBASE")) {
        GetAliasParams(m_defaultAlias, params);
        result = valueOf(params, QStringLiteral("SERVER NAME"));
    } else if (driver == QLatin1String("MSACCESS") || driver == db::engineConfig::PostgresDriver) {
        GetAliasParams(m_defaultAlias, params);
        result = valueOf(params, QStringLiteral("DATABASE NAME"));
    } else if (driver == OdbcAccessDriver) {
        IniFile odbc(db::odbcIniFileName());
        result = odbc.ReadString(m_defaultAlias, QStringLiteral("DBQ"), QStringLiteral("NULL"));
    }
    return result;
}

bool TOrvoAliasEditor::AliasPointsTo(const QString &path)
{
    if (!AliasExists())
        return false;
    // An exact, case-sensitive comparison, so the same path written another way counts as a
    // different target.
    return GetAliasPath() == path;
}

void TOrvoAliasEditor::DropStaleAlias(const QString &path)
{
    // This also runs when no alias exists; DeleteAlias then finds nothing to remove.
    if (!AliasPointsTo(path))
        DeleteAlias(m_defaultAlias);
}

void TOrvoAliasEditor::DeleteAlias(const QString &aliasName)
{
    if (m_driveType == MsAccessOdbc) {
        // The data source and everything below it; its entry among the
        // data sources stays.
        IniFile odbc(db::odbcIniFileName());
        const QString below = aliasName + QLatin1Char('\\');
        // For the alias "X", the sections "X" and "X\Engines\Jet" are erased, but "XY" stays,
        // because a subsection must follow a backslash.
        for (const QString &section : odbc.ReadSections())
            if (section.compare(aliasName, Qt::CaseInsensitive) == 0 || section.startsWith(below, Qt::CaseInsensitive))
                odbc.EraseSection(section);
        return;
    }
    SessionScope scope(*this);
    if (AliasExists()) {
        db::Session().DeleteAlias(aliasName);
        // Saved at once, so the deletion reaches the configuration file.
        db::Session().SaveConfigFile();
    }
}

void TOrvoAliasEditor::EnsureAlias(const QString &path)
{
    QStringList list;
    // The path line, followed by the extra parameters joined into one CRLF-separated item;
    // WriteAlias splits that item again.
    list << m_pathParam + QLatin1Char('=') + path;
    list << m_params.join(QStringLiteral("\r\n"));
    // The path is remembered even when an alias exists and nothing is written.
    m_defaultPath = path;
    // An existing alias is left as it is; SetAliasPath runs DropStaleAlias first, so an alias
    // pointing elsewhere is gone by this point.
    if (!AliasExists())
        WriteAlias(list);
}

void TOrvoAliasEditor::WriteAlias(QStringList list)
{
    SessionScope scope(*this);
    // Lines shorter than two characters cannot hold name=value and are dropped, including the
    // empty item left when m_params is empty.
    list.removeIf([](const QString &line) { return line.size() < 2; });
    if (m_driveType == MsAccessOdbc) {
        // The ODBC kind ignores the list and takes the path from m_defaultPath, which EnsureAlias
        // sets before calling here.
        CreateOdbcSource(m_defaultAlias, m_defaultPath);
    } else {
        QStringList params;
        // Each item is split on any line-break form, and short lines are dropped again.
        for (const QString &item : list)
            for (const QString &line : item.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
                if (line.size() >= 2)
                    params << line;
        // A company whose database is on a PostgreSQL server gets an alias
        // of the server kind.
        const bool server = db::isServerUri(m_defaultPath) && m_driverName == db::engineConfig::AccessDriver;
        db::Session().AddAlias(m_defaultAlias, server ? db::engineConfig::PostgresDriver : m_driverName, params);
    }
    db::Session().SaveConfigFile();
}

void TOrvoAliasEditor::CreateOdbcSource(const QString &name, const QString &path)
{
    IniFile odbc(db::odbcIniFileName());
    // The ini file's folder is created first, so the writes below can succeed on a fresh system.
    ForceDirectories(QFileInfo(odbc.FileName()).absolutePath());
    // The source is listed among the data sources under its name, with the driver name as the
    // value; DeleteAlias leaves this entry in place.
    odbc.WriteString(kOdbcSources, name, m_driverName);
    odbc.WriteString(name, QStringLiteral("Driver"),
                     joinPath(TOrvoDir::systemLibraryFolder(), QStringLiteral("odbcjt32.dll")));
    odbc.WriteString(name, QStringLiteral("DBQ"), path);
    odbc.WriteInteger(name, QStringLiteral("DriverId"), 25);
    odbc.WriteString(name, QStringLiteral("FIL"), QStringLiteral("MS Access"));
    odbc.WriteInteger(name, QStringLiteral("SafeTransactions"), 0);
    odbc.WriteString(name, QStringLiteral("UID"), QString());
    const QString jet = name + QStringLiteral("\\Engines\\Jet");
    odbc.WriteString(jet, QStringLiteral("ImplicitCommitSync"), QStringLiteral("Yes"));
    odbc.WriteInteger(jet, QStringLiteral("MaxBufferSize"), 512);
    odbc.WriteInteger(jet, QStringLiteral("PageTimeout"), 5);
    odbc.WriteInteger(jet, QStringLiteral("Threads"), 3);
    odbc.WriteString(jet, QStringLiteral("UserCommitSync"), QStringLiteral("Yes"));
    ActivateSession();
}

bool TOrvoAliasEditor::OdbcSourceExists(const QString &name)
{
    IniFile odbc(db::odbcIniFileName());
    // The default "NULL" marks a missing entry; the source counts as present only when DBQ has a
    // value.
    return odbc.ReadString(name, QStringLiteral("DBQ"), QStringLiteral("NULL")) != QLatin1String("NULL");
}

bool TOrvoAliasEditor::CheckAccessDriver()
{
    const QString keyPath =
        db::engineConfig::fileName() + QStringLiteral(" [") + db::engineConfig::AccessDriverSection + QLatin1Char(']');
    // The program is asked to end only after the last message: a request
    // made earlier would close the next message box before anyone reads it,
    // since ending the event loops also ends the box's own.
    bool terminate = false;
    try {
        db::engineConfig::ensureExists();
        IniFile config(db::engineConfig::fileName());
        QString value;
        // If the section is missing, value stays empty, so it differs from the library name and
        // the next check rewrites it. In that case both messages are shown.
        const bool keyExists = config.SectionExists(db::engineConfig::AccessDriverSection);
        const bool driverPresent = QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
        if (keyExists)
            value = config.ReadString(db::engineConfig::AccessDriverSection, db::engineConfig::AccessDriverKey,
                                      QStringLiteral("Nada"));
        if (!keyExists || !driverPresent) {
            showInformation(QStringLiteral("Ha um erro grave na configuração de seu sistema recomenda-se reinstalar o ")
                            + captions::Application);
            terminate = true;
        }
        // A present key with another value is rewritten, and only this message is shown.
        if (value != db::engineConfig::AccessDriverLibrary) {
            config.WriteString(db::engineConfig::AccessDriverSection, db::engineConfig::AccessDriverKey,
                               db::engineConfig::AccessDriverLibrary);
            showInformation(QStringLiteral("As configurações de seu sistema foram alteradas o") + QLatin1Char('\r')
                            + captions::Application + QStringLiteral(" sera finalizado ") + QLatin1Char('\r')
                            + QStringLiteral("favor execute o ") + captions::Application + QStringLiteral("novamente"));
            terminate = true;
        }
        if (terminate)
            requestTermination();
        // The result is true even when termination was requested; it is false only when something
        // threw.
        return true;
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("Não foi possível criar a chave no registro") + QLatin1Char('\r') + keyPath
                    + QLatin1Char('\r')
                    + QStringLiteral("Verifique se voce possui privilegios suficientes para escrever no registro")
                    + QLatin1Char('\r') + messageOf(e));
        // If a message was already shown before the failure, the program is still asked to end.
        if (terminate)
            requestTermination();
        return false;
    }
}

// Only a local file is checked, and only for the MsAccess kind; server URIs and the other kinds
// pass to the editor unchecked.
void SetAliasPath(const QString &aliasName, const QString &path, TAliasType aliasType)
{
    // A database on a server is checked when it is opened.
    if (aliasType == MsAccess && !db::isServerUri(path) && !QFileInfo(path).isFile())
        Fail(QStringLiteral("O caminho ou Conexão de Rede ") + QLatin1Char('"') + path + QLatin1Char('"')
             + QStringLiteral(" não esta disponível") + QLatin1Char('\r')
             + QStringLiteral("Caso seu computador estiver conectado em uma rede verifique se o computador principal "
                              "esta ligado")
             + QLatin1Char('\r')
             + QStringLiteral("Caso esteja ligado verifique se ha uma unidade de rede mapeada corretamente em seu "
                              "computador")
             + QLatin1Char('\r')
             + QStringLiteral("caso seu computador não estiver conectado a uma rede verifique se o caminho do "
                              "arquivo existe"));
    try {
        TOrvoAliasEditor editor;
        editor.SetDefaultAlias(aliasName);
        editor.SetDriveType(aliasType);
        editor.DropStaleAlias(path);
        editor.EnsureAlias(path);
    } catch (const std::exception &) {
        ShowInfo({QStringLiteral("Foi encontrado um erro ao tentar acessar o banco de dados ") + QLatin1Char('"'), path,
                  QLatin1Char('"')
                      + QStringLiteral(" possívelmente isto ocorreu devido a uma queda de energia ou travamento "
                                       "inesperado de um dos terminais para isto você deve fechar todos os ")
                      + QLatin1Char('"'),
                  QCoreApplication::applicationFilePath(),
                  QLatin1Char('"') + QStringLiteral(" abertos ") + QLatin1Char('\r') + QStringLiteral("AGUARDE!!")});
    }
}

void SetTableIndex(db::TTable &table, const QString &indexFieldNames)
{
    // The table is closed only when the ordering really changes, compared without letter case; an
    // unchanged index leaves an open table untouched.
    if (table.IndexFieldNames().compare(indexFieldNames, Qt::CaseInsensitive) != 0) {
        table.Close();
        table.SetIndexFieldNames(indexFieldNames);
    }
    // The table is opened whether it was closed here or was already closed on entry.
    if (!table.Active())
        table.Open();
}

} // namespace orvo
