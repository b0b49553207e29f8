#include "alter/AlterationRun.h"

#include "workspace/TD.h"
#include "ui/CommonDialogs.h"
#include "ui/UserInterface.h"
#include "db/OrvoSql.h"

#include <QFileInfo>

namespace orvo {

// The run over the companies and the selection of the list (the window's
// part of the run). The handlers live in AlterationRunTables.cpp,
// AlterationRunFields.cpp and AlterationRunIndexes.cpp, the helpers they
// share in AlterationRunHelpers.cpp.

QString textoDoResumo(const ResumoAlteracao &r)
{
    return QStringLiteral("summary: %1 database(s) updated, %2 company(ies) passed over; %3 alteration(s) done, "
                          "%4 failed\n")
        .arg(r.empresas)
        .arg(r.empresasIgnoradas)
        .arg(r.comExito)
        .arg(r.comFalha);
}

QString textoDoResultado(const AlteracaoResultado &r, const QString &indent)
{
    const QString acao = r.acao.isEmpty() ? QString::number(r.codAcao) : QStringLiteral("%1 (%2)").arg(r.acao).arg(r.codAcao);
    QString texto = indent
        + QStringList{r.tabela, r.alteracao, acao, r.alterado ? QStringLiteral("ok") : QStringLiteral("FAILED")}.join(
            QLatin1Char('\t'))
        + QLatin1Char('\n');
    const QString deErro = indent + QStringLiteral("  ");
    for (const QString &linha : r.erro.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        texto += deErro + displayText(linha).replace(QLatin1Char('\n'), QLatin1Char('\n') + deErro) + QLatin1Char('\n');
    return texto;
}

// Marks the run in progress for as long as it lasts, also when it leaves
// with an exception.
class AlterationRun::RunGuard {
public:
    explicit RunGuard(AlterationRun &run) : m_run(run)
    {
        m_run.m_running = true;
        m_run.changed();
    }
    ~RunGuard()
    {
        m_run.m_running = false;
        m_run.changed();
    }

private:
    AlterationRun &m_run;
};

AlterationRun::AlterationRun(TD &data)
    : m_d(data), m_startDate(QDate(2001, 1, 1), QTime(0, 0))
{
}

AlterationRun::~AlterationRun() = default;

void AlterationRun::changed()
{
    if (OnStateChanged)
        OnStateChanged();
}

void AlterationRun::setStartDate(const QDateTime &date)
{
    if (date == m_startDate)
        return;
    m_startDate = date;
    changed();
}

void AlterationRun::setOnlyPending(bool only)
{
    m_onlyPending = only;
}

void AlterationRun::setStatusText(const QString &text)
{
    m_statusText = text;
    changed();
}

db::TField *AlterationRun::campo(const QString &nome) const
{
    return m_d.Alteracoes.FieldByName(nome);
}

void AlterationRun::editarAtual()
{
    const db::TDataSetState state = m_d.Alteracoes.State();
    if (state != db::dsEdit && state != db::dsInsert)
        m_d.Alteracoes.Edit();
}

// ---- before a run ------------------------------------------------------------------

namespace {

const QString kWorkspaceFechado = QStringLiteral(
    "O catálogo de alterações e o banco de dados a alterar não estão abertos. Abra um script de banco de "
    "dados (.dbu) ou de atualização (.upd) para executar as alterações.");

} // namespace

bool AlterationRun::WorkspaceAberto() const
{
    return m_d.Orvo_DataBase_Update.Connected() && m_d.BaseAlteracoes.Connected();
}

void AlterationRun::ApontarListas()
{
    const QString target = m_d.BaseAlteracoes.DatabaseName();
    m_d.RxTabelas.Close();
    m_d.RxTabelas.SetDatabaseName(target);
    m_d.RxTabelas.Open();
    m_d.RxField2.Close();
    m_d.RxFields.Close();
    m_d.RxField2.SetDatabaseName(target);
    m_d.RxFields.SetDatabaseName(target);
    m_d.ExecAlteracao.Close();
    m_d.ExecAlteracao.SetDatabaseName(target);
}

void AlterationRun::prepare()
{
    if (!WorkspaceAberto()) {
        ShowInfo({kWorkspaceFechado});
        return;
    }
    ApontarListas();
    setStatusText(QString());
    cancel();
}

void AlterationRun::refresh()
{
    if (m_running || !WorkspaceAberto())
        return;
    CarregarDataInicial();
}

// ---- the list ----------------------------------------------------------------------

void AlterationRun::CarregarDataInicial()
{
    if (DataInicialFixa) {
        setStartDate(QDateTime(*DataInicialFixa, QTime(0, 0)));
    } else {
        OrvoSql(&m_d.OrvoDataBaseUpdate, QStringLiteral("select *from OrvoDataBaseUpdate Order by LastUpdate Desc"));
        // An empty log reads as the zero date: everything is listed.
        setStartDate(m_d.OrvoDataBaseUpdate.FieldByName(QStringLiteral("LastUpdate"))->AsDateTime());
    }
    listPending();
}

void AlterationRun::listPending()
{
    if (!m_onlyPending)
        OrvoSql(&m_d.Alteracoes,
                QStringLiteral("Select *From Alteracoes Where Data >= :d1 Order By Prioridade,  Indice,CodAcao"),
                {m_startDate});
    else
        OrvoSql(&m_d.Alteracoes,
                QStringLiteral("Select *From Alteracoes Where Data >= :d1 And Alterado = :D2  Order By "
                               "Prioridade,Indice,CodAcao"),
                {m_startDate, false});
}

void AlterationRun::cancel()
{
    OrvoSql(&m_d.Aux, QStringLiteral("Update Alteracoes Set Alterado = :d1"), {false});
    listPending();
}

// ---- the run -----------------------------------------------------------------------

namespace {

// A company's database file as emp.inf names it. Lists written on Windows
// separate folders with "\"; the path is taken as written when it names a
// file, else with "/" for "\".
QString arquivoDaEmpresa(const QString &caminho)
{
    if (caminho.isEmpty() || QFileInfo(caminho).isFile())
        return caminho;
    QString slashed = caminho;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(slashed).isFile() ? slashed : caminho;
}

} // namespace

bool AlterationRun::AbrirBaseEmpresa(const QString &empresa, const QString &caminho)
{
    const QString arquivo = arquivoDaEmpresa(caminho);
    if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile()) {
        ShowError({QStringLiteral("Não foi encontrado o banco de dados no caminho "), caminho,
                   QStringLiteral(" na empresa"), empresa});
        return false;
    }
    // Every connection of the session goes, the catalogue's too; the
    // catalogue opens again with its next use. The look-up tables of the
    // alteration rows (action names, types) are opened again at once, so
    // that the rows keep showing their names.
    const bool acoes = m_d.Acoes.Active();
    const bool tipos = m_d.TipoDados.Active();
    m_d.Session1.SetActive(false);
    m_d.BaseAlteracoes.CloseDataSets();
    m_d.BaseAlteracoes.Close();
    m_d.OrvoAliasEditor1.SetDefaultAlias(m_d.BaseAlteracoes.AliasName());
    m_d.OrvoAliasEditor1.DropStaleAlias(arquivo);
    m_d.OrvoAliasEditor1.EnsureAlias(arquivo);
    m_d.BaseAlteracoes.Open();
    if (acoes)
        m_d.Acoes.Open();
    if (tipos)
        m_d.TipoDados.Open();
    return true;
}

void AlterationRun::run()
{
    // A run started while one is in progress (from the message loop's turn
    // between companies) would walk the same list under the first one.
    if (m_running)
        return;
    if (!WorkspaceAberto()) {
        ShowInfo({kWorkspaceFechado});
        return;
    }
    RunGuard running(*this);
    m_resumo = ResumoAlteracao();
    // The workspace the run started on. The message loop's turns let the
    // person open another script meanwhile; the run then stops rather than
    // apply another catalogue or re-point another alias.
    const QString alias = m_d.BaseAlteracoes.AliasName();
    const QString catalogo = m_d.Orvo_DataBase_Update.FileName();

    const bool porEmpresa = m_d.CompanyList != nullptr;
    const QStringList entradas = porEmpresa ? m_d.CompanyList->ReadSections() : QStringList{QString()};
    for (const QString &entrada : entradas) {
        ui().processEvents();
        if (!WorkspaceAberto() || m_d.BaseAlteracoes.AliasName() != alias
            || m_d.Orvo_DataBase_Update.FileName() != catalogo)
            throw Error(QStringLiteral("A atualização dos bancos de dados foi interrompida: o catálogo de alterações "
                                       "ou o banco de dados a alterar foi fechado ou trocado durante a execução."));
        if (porEmpresa) {
            setStatusText(QStringLiteral("Atualizando empresa ") + entrada.toUpper());
            const QString caminho = m_d.CompanyList->ReadString(entrada, QStringLiteral("DataBaseDir"));
            if (!AbrirBaseEmpresa(entrada, caminho)) {
                ++m_resumo.empresasIgnoradas;
                continue;
            }
            CarregarDataInicial();
            cancel();
        }
        ++m_resumo.empresas;
        if (OnEmpresa)
            OnEmpresa(entrada);

        db::TQuery &lista = m_d.Alteracoes;
        lista.First();
        while (!lista.Eof()) {
            if (!campo(QStringLiteral("Alterado"))->AsBoolean()) {
                lista.Edit();
                campo(QStringLiteral("Sql"))->Clear();
                campo(QStringLiteral("Erro"))->Clear();
                const int codAcao = campo(QStringLiteral("CodAcao"))->AsInteger();
                const bool alterado = despachar(codAcao);
                editarAtual();
                campo(QStringLiteral("Alterado"))->SetAsBoolean(alterado);
                lista.Post();
                ++(alterado ? m_resumo.comExito : m_resumo.comFalha);
                if (OnAlteracao)
                    OnAlteracao({entrada, campo(QStringLiteral("TabelaC"))->AsString(),
                                 campo(QStringLiteral("Alteracao"))->AsString(), codAcao,
                                 campo(QStringLiteral("AcaoL"))->AsString(), alterado,
                                 campo(QStringLiteral("Erro"))->AsString()});
            }
            lista.Next();
        }
        registrarLogDeAtualizacao();
    }
    ShowInfo({QStringLiteral("Atualizacao efetuada com exito")});
}

bool AlterationRun::despachar(int codAcao)
{
    const QString alteracao = campo(QStringLiteral("Alteracao"))->AsString();
    switch (codAcao) {
    case 1:
        return AcaoCriarTabela();
    case 2:
        return AcaoApagarTabela(alteracao);
    case 4:
        return AcaoAlterarTipo(alteracao);
    case 5:
        return AcaoExecutarScript();
    case 6:
        return AcaoCriarCampo(alteracao);
    case 7:
        return AcaoApagarCampo(alteracao);
    case 8:
        return AcaoRenomearCampo(alteracao);
    case 10:
        return AcaoCriarIntegridade(alteracao);
    case 11:
    case 14:
        return AcaoCriarIndice(alteracao);
    case 15:
        return AcaoApagarIntegridade(alteracao);
    case 12:
        return AcaoInserirDados(m_d.AuxAlteracao, NomeTabela(), campo(QStringLiteral("SqlScript"))->AsString());
    default:
        // Nothing is done for an action the run does not know; the row says
        // so rather than reading as done.
        RegistrarErro(QStringLiteral("Ação %1 não é executada pela atualização; nada foi feito").arg(codAcao));
        return false;
    }
}

void AlterationRun::registrarLogDeAtualizacao()
{
    db::TQuery &log = m_d.OrvoDataBaseUpdate;
    OrvoSql(&log, QStringLiteral("select *from OrvoDataBaseUpdate "));
    // The Data of the row the walk ended on: the last of the list in its
    // order; an empty list gives the zero date-time.
    const QDateTime ultima = campo(QStringLiteral("Data"))->AsDateTime();
    log.Insert();
    log.FieldByName(QStringLiteral("LastUpdate"))->SetAsDateTime(ultima);
    log.Post();
}

} // namespace orvo
