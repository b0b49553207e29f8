#include "workspace/TD.h"

#include "platform/IniFile.h"
#include "platform/PathNames.h"
#include "ui/OrvoError.h"

#include <QFile>
#include <QFileInfo>

namespace orvo {

// The workspace is the pair of databases an update script names: the
// alteration catalogue and the target database.

namespace {

const QString kCatalogueAlias = QStringLiteral("Orvo_DataBase_Update");

// The catalogue file a script names: relative to the scripts folder of the
// program. Scripts come from Windows, where "\" separates folders and a
// name matches a file whatever its capitals.
QString catalogueFile(const QString &apDir, const QString &dataBaseUpdate)
{
    const QString relative = QString(dataBaseUpdate).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = apDir + QStringLiteral("/Upd_Base/Scripts/") + relative;
    if (relative.isEmpty() || QFileInfo::exists(path))
        return path;
    return findFileIgnoringCase(ExtractFileDir(path), ExtractFileName(path));
}

} // namespace

void TD::OpenWorkspace(const QString &ScriptName)
{
    CloseWorkspace();
    const QString section = QStringLiteral("Information");
    const IniFile script(ScriptName);
    const QString alias = script.ReadString(section, QStringLiteral("AliasName"));
    if (alias.isEmpty())
        return;
    const QString catalogue = catalogueFile(Dir.ApDir(), script.ReadString(section, QStringLiteral("DataBaseUpdate")));
    // A missing catalogue stops here with its message.
    SetAliasPath(kCatalogueAlias, catalogue, MsAccess);

    openWorkspaceDatabases(alias, kCatalogueAlias);
    try {
        Alteracoes.Open();
        WorkspaceScript = ScriptName;
    } catch (...) {
        CloseWorkspace();
        throw;
    }
}

void TD::openWorkspaceDatabases(const QString &targetAlias, const QString &catalogueAlias)
{
    try {
        // These four reach the target alias directly, not through
        // BaseAlteracoes.
        for (db::TDBDataSet *dataSet :
             std::initializer_list<db::TDBDataSet *>{&AuxAlteracao, &ExecAlteracao, &RxFields, &RxTabelas})
            dataSet->SetDatabaseName(targetAlias);
        OpenDatabaseOnAlias(BaseAlteracoes, targetAlias);
        OpenDatabaseOnAlias(Orvo_DataBase_Update, catalogueAlias);
        TipoDados.Open();
        SetTableIndex(Tabelas, QStringLiteral("Tabela"));
        SetTableIndex(Acoes, QStringLiteral("Acao"));
    } catch (...) {
        // Half a workspace is none: what opened is closed again.
        CloseWorkspace();
        throw;
    }
}

bool TD::isDatabaseFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

void TD::OpenCatalogue(const QString &file)
{
    CloseWorkspace();
    SetAliasPath(kCatalogueAlias, QFileInfo(file).absoluteFilePath(), MsAccess);
    try {
        OpenDatabaseOnAlias(Orvo_DataBase_Update, kCatalogueAlias);
        TipoDados.Open();
        SetTableIndex(Tabelas, QStringLiteral("Tabela"));
        SetTableIndex(Acoes, QStringLiteral("Acao"));
        Alteracoes.Open();
    } catch (...) {
        CloseWorkspace();
        throw;
    }
}

TD::WorkspaceNames TD::workspaceNames() const
{
    return {BaseAlteracoes.AliasName(),
            BaseAlteracoes.Connected() ? BaseAlteracoes.FileName() : QString(),
            Orvo_DataBase_Update.AliasName(),
            Orvo_DataBase_Update.Connected() ? Orvo_DataBase_Update.FileName() : QString(),
            ScriptFileName,
            PackageName,
            CompanyList ? CompanyList->FileName() : QString()};
}

void TD::OpenWorkspace(const WorkspaceNames &names)
{
    CloseWorkspace();
    openWorkspaceDatabases(names.targetAlias, names.catalogueAlias);
    const auto same = [](const QString &a, const QString &b) {
        return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
    };
    if (!same(BaseAlteracoes.FileName(), names.targetFile)
        || !same(Orvo_DataBase_Update.FileName(), names.catalogueFile)) {
        CloseWorkspace();
        throw Error(QStringLiteral("O catálogo de alterações ou o banco de dados a alterar foi trocado enquanto era "
                                   "aberto: abra o script novamente."));
    }
    ScriptFileName = names.scriptFileName;
    PackageName = names.packageName;
    CompanyList = names.companyList.isEmpty() ? nullptr : std::make_unique<IniFile>(names.companyList);
}

void TD::OpenDatabaseOnAlias(db::TDatabase &Database, const QString &Alias)
{
    Database.Close();
    Database.SetAliasName(Alias);
    Database.Params().clear();
    Database.Params() << QStringLiteral("Username=\"\"") << QStringLiteral("Password=\"\"");
    Database.SetLoginPrompt(false);
    Database.Open();
}

void TD::CloseWorkspace()
{
    WorkspaceScript.clear();
    AuxAlteracao.Close();
    ExecAlteracao.Close();
    RxFields.Close();
    RxTabelas.Close();
    BaseAlteracoes.Close();
    // Closes every catalogue dataset with it.
    Orvo_DataBase_Update.Close();
}

} // namespace orvo
