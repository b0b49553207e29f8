/*
 * Finds the engine configuration file and reads and writes aliases in it as INI sections through
 * IniFile. Each alias query passes through isAlias, which checks the name and calls ensureExists,
 * so a missing file is created with the Access driver registration before any read. Engine
 * sections are told apart from aliases by a backslash, which alias names cannot contain. Each call
 * opens a new IniFile on fileName(), so the path is worked out from the environment again every
 * time.
 */
#include "db/EngineConfig.h"

#include "dialect/EngineError.h"
#include "platform/IniFile.h"
#include "platform/PathNames.h"

#include <QDir>
#include <QFileInfo>

namespace orvo::db {

namespace engineConfig {

namespace {

const QString kTypeKey = QStringLiteral("TYPE");

bool isEngineSection(const QString &section)
{
    // isValidAliasName forbids backslashes, so a section such as the driver registration never
    // counts as an alias.
    return section.contains(QLatin1Char('\\'));
}

} // namespace

QString fileName()
{
    const QString explicitPath = qEnvironmentVariable("ORVO_ENGINE_CONFIG");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    // For example, with ORVO_ENGINE_CONFIG unset and XDG_CONFIG_HOME=/cfg, the file is
    // /cfg/orvo-software-update/engine.ini.
    return base + QStringLiteral("/orvo-software-update/engine.ini");
}

void ensureExists()
{
    const QString file = fileName();
    if (QFileInfo::exists(file))
        return;
    // The missing parent folders are created first; if that fails, nothing is written.
    if (!ForceDirectories(QFileInfo(file).absolutePath()))
        throw EngineError(QStringLiteral("Não foi possível criar a pasta da configuração do banco de dados: %1")
                              .arg(QFileInfo(file).absolutePath()));
    IniFile ini(file);
    ini.WriteString(AccessDriverSection, AccessDriverKey, AccessDriverLibrary);
}

bool isValidAliasName(const QString &name)
{
    // Names with blanks at either end fail here, so " A" is refused.
    if (name.isEmpty() || name.trimmed() != name)
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\\') || c == QLatin1Char('=')
            || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(';'))
            return false;
    return true;
}

bool isAlias(const QString &name)
{
    if (!isValidAliasName(name))
        return false;
    ensureExists();
    return IniFile(fileName()).SectionExists(name);
}

QStringList aliasNames()
{
    ensureExists();
    QStringList names;
    for (const QString &section : IniFile(fileName()).ReadSections())
        if (!isEngineSection(section))
            names << section;
    return names;
}

QString driverName(const QString &name)
{
    if (!isAlias(name))
        return QString();
    return IniFile(fileName()).ReadString(name, kTypeKey);
}

QStringList params(const QString &name)
{
    QStringList lines;
    if (!isAlias(name))
        return lines;
    IniFile ini(fileName());
    for (const QString &key : ini.ReadSection(name))
        if (key.compare(kTypeKey, Qt::CaseInsensitive) != 0)
            lines << key + QLatin1Char('=') + ini.ReadString(name, key);
    return lines;
}

QString param(const QString &name, const QString &key)
{
    if (!isAlias(name))
        return QString();
    return IniFile(fileName()).ReadString(name, key);
}

void addAlias(const QString &name, const QString &driver, const QStringList &params)
{
    if (!isValidAliasName(name))
        throw EngineError(QStringLiteral("Nome de alias inválido: \"%1\"").arg(name));
    if (isAlias(name))
        throw EngineError(QStringLiteral("O alias \"%1\" já existe").arg(name));
    IniFile ini(fileName());
    ini.WriteString(name, kTypeKey, driver);
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines with no key are dropped, and so is TYPE, so the driver written above cannot be
        // overwritten. The value is stored untrimmed: "PATH= /x" keeps " /x".
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty() || key.compare(kTypeKey, Qt::CaseInsensitive) == 0)
            continue;
        ini.WriteString(name, key, line.mid(eq + 1));
    }
}

void deleteAlias(const QString &name)
{
    if (!isAlias(name))
        throw EngineError(QStringLiteral("O alias \"%1\" não existe").arg(name));
    // A file edited by hand may hold the alias more than once; a copy left
    // behind would become the alias and point at its old database.
    IniFile ini(fileName());
    while (ini.SectionExists(name))
        ini.EraseSection(name);
}

} // namespace engineConfig

QString odbcIniFileName()
{
    // Same rule as the engine file: an explicit environment path wins over the home default.
    const QString explicitPath = qEnvironmentVariable("ODBCINI");
    if (!explicitPath.isEmpty())
        return explicitPath;
    return QDir::homePath() + QStringLiteral("/.odbc.ini");
}

} // namespace orvo::db
