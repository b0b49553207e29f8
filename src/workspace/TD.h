#pragma once

#include "archive/TArchiver.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/DatabaseItems.h"
#include "db/OrvoAliasEditor.h"
#include "db/Query.h"
#include "db/Session.h"
#include "db/Table.h"
#include "platform/IniFile.h"
#include "platform/TOrvoDir.h"
#include "platform/TOrvoDiskInfo.h"
#include "ui/UserInterface.h"
#include "workspace/DispatchWindows.h"
#include "workspace/TOrvoTable.h"

#include <QObject>
#include <QString>

#include <memory>

namespace orvo {

// The program's one data module: the components and state that every window
// shares, and the operations on them. Created first at start-up and kept
// until the program ends. Core services (the alteration run, the installers,
// the builder) are given it; the windows reach it through D
// (ProgramDataModule.h).
//
// Its operations live in one file per family: TD.cpp (creation, the open
// dialog), TDDispatch.cpp (DispatchFile), TDWorkspace.cpp (the workspace
// databases), TDCatalogueRecords.cpp (the hooks of the alteration rows),
// TDCompact.cpp (the package password).
//
// Two databases make the workspace, both in the session "BaseDestino": the
// alteration catalogue (Orvo_DataBase_Update, on the alias of that name) and
// the target database (BaseAlteracoes, on the alias an update script names).
// Catalogue datasets name the database "Orvo_DataBase_Update"; target
// datasets name "BaseAlteracoes", except that OpenWorkspace points
// AuxAlteracao, ExecAlteracao, RxFields and RxTabelas at the script's alias
// itself.
class TD : public QObject {
    Q_OBJECT

public:
    // Runs DataModuleCreate.
    explicit TD(QObject *parent = nullptr);
    // Runs DataModuleDestroy.
    ~TD() override;

    // -- Components ---------------------------------------------------------
    // The session of every database and dataset below, named "BaseDestino".
    // Declared first so that it outlives them.
    db::TSession Session1;
    TOrvoDir Dir;
    // Drive "C"; its DiskSerial tells the build workstation apart.
    TOrvoDiskInfo Disk;
    TOrvoDiskInfo OrvoDiskInfo1;
    // The open dialog: default extension "upd" and the five filters; the
    // initial folder and filter index are set before each use.
    OpenFileRequest Abre;
    // The package archive: blocks of 64 KiB compressed at the maximum level
    // and encrypted, relative paths, folders with their subfolders and empty
    // folders, added to the existing archive, never split. The password comes
    // from CompactEnterCryptKey (writing) and CompactRequestCryptKey
    // (reading); nobody is asked for it.
    TArchiver Compact;
    // Drive type MsAccess (its creation checks the engine's Access driver
    // registration); re-points the target alias for the alteration run.
    TOrvoAliasEditor OrvoAliasEditor1;

    // Catalogue.
    db::TDatabase Orvo_DataBase_Update;
    // Table "Tabelas", numbered by CodTabela through Aux.
    TOrvoTable Tabelas;
    db::TDataSource DTabelas;
    // "Select *From Alteracoes Where CodTabela = :CodTabela", live, following
    // the current row of Tabelas through DTabelas. Its fields, in order:
    // CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, SqlScript,
    // Indice, AcaoL (lookup of Acoes.Acao), TipoDadosL (lookup of
    // TipoDados.TipoDados), Alterado, Erro, TabelaC (calculated: the Tabela of
    // CodTabela), Indexado, ChavePrimaria, Requerido, Sql, Prioridade.
    // Hooks: AlteracoesNewRecord, AlteracoesCalcFields, AlteracoesBeforePost;
    // AfterOpen gives Data its display format "dd/MM/yyyy" and edit mask
    // "!99/99/9900;1;_" (a window that sets AfterOpen should keep that).
    db::TQuery Alteracoes;
    db::TDataSource DAlteracoes;
    // Table "Acoes", numbered by CodAcao through Aux.
    TOrvoTable Acoes;
    db::TDataSource DAcoes;
    db::TTable TipoDados;
    db::TDataSource DTipoDados;
    // Catalogue queries without fixed text: new codes, the run's statements.
    db::TQuery Aux;
    // Table "Tabelas" for looking up table names by CodTabela. Read again
    // whenever a row of Tabelas is posted or deleted.
    db::TTable AuxTabelas;
    db::TQuery Aux1;
    db::TTable Projeto;

    // Target.
    db::TDatabase BaseAlteracoes;
    db::TDatabaseItems RxTabelas;
    db::TTableItems RxFields;
    db::TTableItems RxField2;
    db::TQuery ExecAlteracao;
    db::TQuery AuxAlteracao;
    // The target's update log; live.
    db::TQuery OrvoDataBaseUpdate;

    // -- State carried from one window to another ---------------------------
    // The installation's company list (emp.inf), set by the package installer
    // and read by the alteration run; none until then.
    std::unique_ptr<IniFile> CompanyList;
    // Full path of the current update script.
    QString ScriptFileName;
    // The script whose workspace is open (OpenWorkspace); empty when none is.
    QString WorkspaceScript;
    // Base name of the package file (the script's CompatedFileName).
    QString PackageName;
    // The package's script has been taken in the current extraction pass.
    bool ScriptExtracted = false;
    // The extraction is in its application-files pass.
    bool ExtractingAppFiles = false;
    // A package build or installation holds Compact (CompactReservation).
    bool CompactInUse = false;

    void DataModuleCreate();
    void DataModuleDestroy();

    // -- Operations ---------------------------------------------------------
    // Acts on a file by its extension, compared exactly (letter case
    // included): ".upd", ".OrvoSUpd", ".dbu", ".orvor"; any other does nothing.
    void DispatchFile(const QString &FileName);
    // Opens the catalogue and the target database that a script (an update
    // script or a ".dbu" file) names in [Information]: closes the workspace,
    // then with an AliasName points the alias "Orvo_DataBase_Update" at
    // ApDir/Upd_Base/Scripts/<DataBaseUpdate>, opens the target on AliasName
    // and the catalogue, and opens TipoDados, Tabelas (by Tabela), Acoes (by
    // Acao) and Alteracoes. Without AliasName (or without the script) it
    // stops there, silently. A missing catalogue file: the message and the
    // silent abort. A target or catalogue that cannot be opened: the engine's
    // error. Whatever fails leaves the workspace closed.
    void OpenWorkspace(const QString &ScriptName);
    // Closes AuxAlteracao, ExecAlteracao, RxFields and RxTabelas, then the
    // target database and the catalogue with all their datasets.
    void CloseWorkspace();
    // Closes the database, points it at the alias, with an empty user name
    // and password and no login, and opens it.
    void OpenDatabaseOnAlias(db::TDatabase &Database, const QString &Alias);

    // -- Hooks of the alteration rows (Alteracoes) --------------------------
    // Defaults of a new alteration: today at 00:00, the current table of
    // Tabelas, type 2, priority 100, action 6 and the next Indice of the
    // whole catalogue.
    void AlteracoesNewRecord(db::TDataSet &DataSet);
    // TabelaC: the name of the row's table; empty when Tabelas has no such
    // table.
    void AlteracoesCalcFields(db::TDataSet &DataSet);
    // Refuses a new alteration of a sized type without a size (a type that
    // TipoDados does not hold is not checked) and forces Requerido on a new
    // primary-key column; refuses action 8 (rename) without "old/new".
    void AlteracoesBeforePost(db::TDataSet &DataSet);

    // -- Package password ---------------------------------------------------
    // Both give the same 11-character password, built at run time.
    void CompactEnterCryptKey(TArchiverRoot &Sender, QString &Key);
    void CompactRequestCryptKey(TArchiverRoot &Sender, QString &Key);

    // Prepares Abre for one use: creates ApDir/Upd_Base/Scripts, and on the
    // build workstation starts on the scripts (filter 1, that folder),
    // elsewhere on the packages (filter 2, ApDir/Upd_Base).
    const OpenFileRequest &prepareOpenDialog();
    // Whether this machine is the build workstation: the disk serial of C
    // equals the one the program builds from its codes.
    bool isBuildWorkstation() const;

    // The windows of the dispatch; none by default.
    DispatchWindows *dispatchWindows() const { return m_windows; }
    void setDispatchWindows(DispatchWindows *windows) { m_windows = windows; }

private:
    class TabelasFollower;

    void setUpCatalogue();
    void setUpTarget();
    void setUpCompact();

    DispatchWindows *m_windows = nullptr;
    // Reads AuxTabelas again when Tabelas changes a row, so that table names
    // looked up by code are the stored ones.
    db::TDataSource m_tabelasChanges;
    std::unique_ptr<TabelasFollower> m_tabelasFollower;
};

// The disk serial of the build workstation, built at run time from codes.
QString buildWorkstationSerial();
// The package password, built at run time from codes.
QString buildPackagePassword();

} // namespace orvo
