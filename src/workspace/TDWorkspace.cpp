#include "workspace/TD.h"

#include "platform/IniFile.h"
#include "platform/PathNames.h"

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

    try {
        // These four reach the target alias directly, not through
        // BaseAlteracoes.
        for (db::TDBDataSet *dataSet :
             std::initializer_list<db::TDBDataSet *>{&AuxAlteracao, &ExecAlteracao, &RxFields, &RxTabelas})
            dataSet->SetDatabaseName(alias);
        OpenDatabaseOnAlias(BaseAlteracoes, alias);
        OpenDatabaseOnAlias(Orvo_DataBase_Update, kCatalogueAlias);
        TipoDados.Open();
        SetTableIndex(Tabelas, QStringLiteral("Tabela"));
        SetTableIndex(Acoes, QStringLiteral("Acao"));
        Alteracoes.Open();
        WorkspaceScript = ScriptName;
    } catch (...) {
        // Half a workspace is none: what opened is closed again.
        CloseWorkspace();
        throw;
    }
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
