/*
 * Builds the data module. It names the session, sets up the catalogue database with its tables,
 * queries and data sources, sets up the target database's datasets, and fills the open-file
 * request. The constructor runs these steps in order, then DataModuleCreate. A TabelasFollower on
 * Tabelas refreshes AuxTabelas after posts and deletes. prepareOpenDialog chooses the filter and
 * folder by comparing the disk serial with buildWorkstationSerial. DispatchWindows gets empty
 * defaults here.
 */
#include "workspace/TD.h"

#include "platform/BuildFromCodes.h"
#include "platform/PathNames.h"

#include <array>

namespace orvo {

// Each default step is empty, so an implementation overrides only the branches it opens.
DispatchWindows::~DispatchWindows() = default;
void DispatchWindows::openScriptEditor(const QString &)
{
}
void DispatchWindows::openPackageInstaller(const QString &)
{
}
void DispatchWindows::openAlterationRun()
{
}
void DispatchWindows::installReportPackage(const QString &)
{
}
void DispatchWindows::openCatalogue()
{
}

namespace {

// The build workstation's disk serial, kept as codes rather than as text.
constexpr std::array<qint32, 30> kWorkstationSerial = {
    0x3530, 0x2E30, 0x4130, 0x7F30, 0x1230, 0x6E30, 0x0930, 0x5530, 0x2230, 0x3C30,
    0x4D30, 0x1730, 0x6A30, 0x2830, 0x5F30, 0x0330, 0x7730, 0x1B30, 0x4430, 0x6630,
    0x3930, 0x2C30, 0x5334, 0x1D46, 0x2B35, 0x6432, 0x0F35, 0x4736, 0x3234, 0x7846,
};

} // namespace

QString buildWorkstationSerial()
{
    // The text is produced at run time by BuildFromCodes. isBuildWorkstation compares it with the
    // disk serial.
    return BuildFromCodes(kWorkstationSerial);
}

// Keeps AuxTabelas in step with the catalogue: the name lookups by code read
// a copy of the table, which a row posted or deleted through Tabelas would
// otherwise leave behind (a new table's alterations would show no name).
class TD::TabelasFollower : public db::TDataLink {
public:
    explicit TabelasFollower(TD &data) : db::TDataLink(false), m_data(data) {}

protected:
    void DataEvent(db::TDataEvent event, qint64) override
    {
        // Only changed rows and removed rows matter. A closed copy is left alone, since its next
        // open reads it afresh.
        if (event != db::deRowChanged && event != db::deEndRemoveRow)
            return;
        db::TTable &names = m_data.AuxTabelas;
        if (!names.Active())
            return;
        try {
            names.Refresh();
        } catch (const std::exception &) {
            // The row of Tabelas is stored already; closed, the copy is read
            // afresh by its next use, which reports what is wrong.
            names.Close();
        }
    }

private:
    TD &m_data;
};

// The session is named before any database or dataset refers to BaseDestino.
TD::TD(QObject *parent) : QObject(parent)
{
    Session1.setObjectName(QStringLiteral("Session1"));
    Session1.SetSessionName(QStringLiteral("BaseDestino"));
    setUpCompact();
    // Streamed with the data module: the Access driver check runs now.
    OrvoAliasEditor1.setObjectName(QStringLiteral("OrvoAliasEditor1"));
    OrvoAliasEditor1.SetDriveType(MsAccess);
    setUpCatalogue();
    setUpTarget();

    Abre.title = QStringLiteral("Abrir");
    Abre.defaultSuffix = QStringLiteral("upd");
    Abre.filters = {
        {QStringLiteral("Script Atualizações"), QStringLiteral("*.upd")},
        {QStringLiteral("Arquivo de Atualizações"), QStringLiteral("*.OrvoSupd")},
        {QStringLiteral("DataBase Update"), QStringLiteral("*.dbu")},
        {QStringLiteral("Atualizacao Relatorios"), QStringLiteral("*.orvor")},
        {QStringLiteral("Todos os Arquivos"), QStringLiteral("*.*")},
    };
    // prepareOpenDialog sets filterIndex again before each use.
    Abre.filterIndex = 1;
    DataModuleCreate();
}

TD::~TD()
{
    DataModuleDestroy();
}

void TD::DataModuleCreate()
{
    // Resetting here and in DataModuleDestroy keeps the list empty at start and released at the
    // end.
    CompanyList.reset();
}

void TD::DataModuleDestroy()
{
    CompanyList.reset();
}

namespace {

// Every dataset, and every database in nameDatabase, uses the BaseDestino session.
void nameDataSet(db::TDBDataSet &dataSet, const char *name, const QString &database)
{
    dataSet.SetName(QString::fromLatin1(name));
    dataSet.SetSessionName(QStringLiteral("BaseDestino"));
    dataSet.SetDatabaseName(database);
}

void nameSource(db::TDataSource &source, const char *name, db::TDataSet &dataSet)
{
    source.setObjectName(QString::fromLatin1(name));
    source.SetDataSet(&dataSet);
}

void nameDatabase(db::TDatabase &database, const char *name)
{
    database.setObjectName(QString::fromLatin1(name));
    database.SetSessionName(QStringLiteral("BaseDestino"));
    // The database, alias and object all share one name, and no login prompt is shown.
    database.SetDatabaseName(QString::fromLatin1(name));
    database.SetAliasName(QString::fromLatin1(name));
    database.SetLoginPrompt(false);
}

} // namespace

void TD::setUpCatalogue()
{
    const QString catalogue = QStringLiteral("Orvo_DataBase_Update");
    nameDatabase(Orvo_DataBase_Update, "Orvo_DataBase_Update");

    // Tabelas and Acoes take their new codes through Aux and enter edit right after an insert.
    for (TOrvoTable *table : {&Tabelas, &Acoes}) {
        table->SetCodFieldDataSet(&Aux);
        table->SetEditAfterInsert(true);
    }
    nameDataSet(Tabelas, "Tabelas", catalogue);
    Tabelas.SetTableName(QStringLiteral("Tabelas"));
    Tabelas.SetCodField(QStringLiteral("CodTabela"));
    nameSource(DTabelas, "DTabelas", Tabelas);

    nameDataSet(Acoes, "Acoes", catalogue);
    Acoes.SetTableName(QStringLiteral("Acoes"));
    Acoes.SetCodField(QStringLiteral("CodAcao"));
    nameSource(DAcoes, "DAcoes", Acoes);

    nameDataSet(TipoDados, "TipoDados", catalogue);
    TipoDados.SetTableName(QStringLiteral("TipoDados"));
    nameSource(DTipoDados, "DTipoDados", TipoDados);

    nameDataSet(Aux, "Aux", catalogue);
    nameDataSet(AuxTabelas, "AuxTabelas", catalogue);
    AuxTabelas.SetTableName(QStringLiteral("Tabelas"));
    nameDataSet(Aux1, "Aux1", catalogue);
    nameDataSet(Projeto, "Projeto", catalogue);
    Projeto.SetTableName(QStringLiteral("Projeto"));

    nameDataSet(Alteracoes, "Alteracoes", catalogue);
    Alteracoes.SetSQL(QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela"));
    Alteracoes.ParamByName(QStringLiteral("CodTabela")).SetDataType(db::ftInteger);
    // Linked through DTabelas, so the CodTabela parameter follows Tabelas' current row.
    Alteracoes.SetDataSource(&DTabelas);
    Alteracoes.SetRequestLive(true);
    // AcaoL and TipoDadosL show names from Acoes and TipoDados by code. TabelaC is filled in
    // AlteracoesCalcFields.
    Alteracoes.AddLookupField(QStringLiteral("AcaoL"), db::ftString, 20, QStringLiteral("CodAcao"), &Acoes,
                              QStringLiteral("CodAcao"), QStringLiteral("Acao"));
    Alteracoes.AddLookupField(QStringLiteral("TipoDadosL"), db::ftString, 40, QStringLiteral("CodTipoDados"),
                              &TipoDados, QStringLiteral("CodTipoDados"), QStringLiteral("TipoDados"));
    Alteracoes.AddCalculatedField(QStringLiteral("TabelaC"), db::ftString, 40);
    Alteracoes.SetFieldOrder({
        QStringLiteral("CodTabela"),
        QStringLiteral("Alteracao"),
        QStringLiteral("Data"),
        QStringLiteral("CodTipoDados"),
        QStringLiteral("CodAcao"),
        QStringLiteral("Tamanho"),
        QStringLiteral("SqlScript"),
        QStringLiteral("Indice"),
        QStringLiteral("AcaoL"),
        QStringLiteral("TipoDadosL"),
        QStringLiteral("Alterado"),
        QStringLiteral("Erro"),
        QStringLiteral("TabelaC"),
        QStringLiteral("Indexado"),
        QStringLiteral("ChavePrimaria"),
        QStringLiteral("Requerido"),
        QStringLiteral("Sql"),
        QStringLiteral("Prioridade"),
    });
    // The handlers call this module's methods, so they must not outlive it.
    Alteracoes.OnNewRecord = [this](db::TDataSet &dataSet) { AlteracoesNewRecord(dataSet); };
    Alteracoes.OnCalcFields = [this](db::TDataSet &dataSet) { AlteracoesCalcFields(dataSet); };
    Alteracoes.BeforePost = [this](db::TDataSet &dataSet) { AlteracoesBeforePost(dataSet); };
    // The date is shown and typed as a day; the columns' fields exist once
    // the query is open, whatever selection it holds.
    Alteracoes.AfterOpen = [](db::TDataSet &dataSet) {
        if (db::TField *date = dataSet.FindField(QStringLiteral("Data"))) {
            date->SetDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            date->SetEditMask(QStringLiteral("!99/99/9900;1;_"));
        }
    };
    nameSource(DAlteracoes, "DAlteracoes", Alteracoes);

    // The follower watches Tabelas through its own data source, m_tabelasChanges.
    m_tabelasChanges.SetDataSet(&Tabelas);
    m_tabelasFollower = std::make_unique<TabelasFollower>(*this);
    m_tabelasFollower->SetDataSource(&m_tabelasChanges);
}

void TD::setUpTarget()
{
    const QString target = QStringLiteral("BaseAlteracoes");
    nameDatabase(BaseAlteracoes, "BaseAlteracoes");
    // The target database runs at repeatable-read isolation; RxFields and RxField2 list indices.
    BaseAlteracoes.SetTransIsolation(db::tiRepeatableRead);

    nameDataSet(RxTabelas, "RxTabelas", target);
    nameDataSet(RxFields, "RxFields", target);
    RxFields.SetItemType(db::dtIndices);
    nameDataSet(RxField2, "RxField2", target);
    RxField2.SetItemType(db::dtIndices);
    nameDataSet(ExecAlteracao, "ExecAlteracao", target);
    nameDataSet(AuxAlteracao, "AuxAlteracao", target);
    nameDataSet(OrvoDataBaseUpdate, "OrvoDataBaseUpdate", target);
    OrvoDataBaseUpdate.SetRequestLive(true);
}

bool TD::isBuildWorkstation() const
{
    return Disk.DiskSerial() == buildWorkstationSerial();
}

// Makes sure Upd_Base/Scripts exists under the program folder. The build workstation gets filter 1
// in the scripts folder; any other machine gets filter 2 in Upd_Base. The module's own request is
// returned.
const OpenFileRequest &TD::prepareOpenDialog()
{
    const QString updBase = Dir.ApDir() + QStringLiteral("/Upd_Base");
    const QString scripts = updBase + QStringLiteral("/Scripts");
    ForceDirectories(scripts);
    if (isBuildWorkstation()) {
        Abre.filterIndex = 1;
        Abre.initialFolder = scripts;
    } else {
        Abre.filterIndex = 2;
        Abre.initialFolder = updBase;
    }
    return Abre;
}

} // namespace orvo
