/*
 * Runs a catalogue's alterations over one database or over every company of a company list, and
 * keeps the window's list of alteration rows in step. The list is chosen by a start date, a
 * pending-only flag and the indices that failed before in the target's history. For each company,
 * run reopens the target alias on that company's file, reloads the list, may take a snapshot, and
 * marks the rows its history already holds as done. It then executes each pending row in its own
 * transaction. Each outcome goes to the row's Alterado, Sql and Erro columns, the database's
 * history, a per-company passage record and the summary counters, which the text and dialog
 * helpers format.
 */
#include "alter/AlterationRun.h"

#include "alter/AlterationHistory.h"
#include "db/OrvoSql.h"
#include "dialect/AccessStatement.h"
#include "dialect/ServerConnection.h"
#include "dialect/TargetDatabase.h"
#include "platform/SiteLock.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "ui/UserInterface.h"
#include "workspace/TD.h"

#include <QFileInfo>

#include <algorithm>

namespace orvo {

// The run over the companies and the selection of the list (the window's
// part of the run). The handlers live in AlterationRunTables.cpp,
// AlterationRunFields.cpp and AlterationRunIndexes.cpp, the helpers they
// share in AlterationRunHelpers.cpp.

QString textoDoResumo(const ResumoAlteracao &r)
{
    // One line with the four counts always present. For example, with 3 updated, 1 passed over, 10
    // done and 2 failed, the result is "summary: 3 database(s) updated, 1 company(ies) passed
    // over; 10 alteration(s) done, 2 failed" plus a newline.
    QString texto = QStringLiteral("summary: %1 database(s) updated, %2 company(ies) passed over; %3 alteration(s) "
                                   "done, %4 failed")
                        .arg(r.empresas)
                        .arg(r.empresasIgnoradas)
                        .arg(r.comExito)
                        .arg(r.comFalha);
    // The snapshot and restore parts are appended only when their counts are above zero, so a run
    // without snapshots shows just the base line.
    if (r.empresasSemCopia > 0)
        texto += QStringLiteral("; %1 company(ies) not updated (no snapshot)").arg(r.empresasSemCopia);
    if (r.empresasRestauradas > 0)
        texto += QStringLiteral("; %1 company(ies) restored").arg(r.empresasRestauradas);
    return texto + QLatin1Char('\n');
}

QString textoDoResultado(const AlteracaoResultado &r, const QString &indent)
{
    // The action shows as its name with the code in brackets, as in "Criar campo (6)", or as the
    // bare code "6" when the row has no name.
    const QString acao =
        r.acao.isEmpty() ? QString::number(r.codAcao) : QStringLiteral("%1 (%2)").arg(r.acao).arg(r.codAcao);
    // Table, alteration, action and ok/FAILED are joined by tabs after the caller's indent.
    QString texto = indent
        + QStringList{r.tabela, r.alteracao, acao, r.alterado ? QStringLiteral("ok") : QStringLiteral("FAILED")}.join(
            QLatin1Char('\t'))
        + QLatin1Char('\n');
    const QString deErro = indent + QStringLiteral("  ");
    // Erro is split on carriage returns, and empty pieces are dropped. Each piece goes on its own
    // line two spaces deeper than the result, and a newline inside a piece continues at that same
    // depth. For example, "a\rb" gives two error lines.
    for (const QString &linha : r.erro.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        texto += deErro + displayText(linha).replace(QLatin1Char('\n'), QLatin1Char('\n') + deErro) + QLatin1Char('\n');
    return texto;
}

// Marks the run in progress for as long as it lasts, also when it leaves
// with an exception.
class AlterationRun::RunGuard {
public:
    // Raising the flag and notifying here, and lowering it in the destructor, keeps m_running true
    // for exactly the guard's scope, including during stack unwinding.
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

// Until CarregarDataInicial or setStartDate runs, the list starts from midnight of the first of
// January 2001.
AlterationRun::AlterationRun(TD &data) : m_d(data), m_startDate(QDate(2001, 1, 1), QTime(0, 0))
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
    // Notifies only on a real change, so setting the same date twice does not wake the window.
    if (date == m_startDate)
        return;
    m_startDate = date;
    changed();
}

void AlterationRun::setOnlyPending(bool only)
{
    // Neither notifies nor lists again; the new flag takes effect at the next listPending.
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

// Puts the current row in edit only when it is in neither edit nor insert state. run calls this
// after executarAlteracao, whose handlers work on the same data module.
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
    // Both the catalogue and the target database must be connected. The run, prepare and refresh
    // all refuse to act otherwise.
    return m_d.Orvo_DataBase_Update.Connected() && m_d.BaseAlteracoes.Connected();
}

void AlterationRun::ApontarListas()
{
    // The table list and the field lists are re-pointed at the target's database name. Only
    // RxTabelas is opened again here; the field lists and ExecAlteracao are left closed.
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
    // With the workspace closed, the person is told and nothing changes. Otherwise the lists are
    // pointed at the target, the status is cleared, and cancel resets every row and lists again.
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
    // Skipped during a run, so the list the run is walking is not queried again under it.
    if (m_running || !WorkspaceAberto())
        return;
    CarregarDataInicial();
}

// ---- the list ----------------------------------------------------------------------

void AlterationRun::CarregarDataInicial()
{
    // A fixed date overrides the log. Otherwise the log is read newest first, so the current row
    // holds the latest LastUpdate.
    if (DataInicialFixa) {
        setStartDate(QDateTime(*DataInicialFixa, QTime(0, 0)));
    } else {
        OrvoSql(&m_d.OrvoDataBaseUpdate, QStringLiteral("select *from OrvoDataBaseUpdate Order by LastUpdate Desc"));
        // An empty log reads as the zero date: everything is listed.
        setStartDate(m_d.OrvoDataBaseUpdate.FieldByName(QStringLiteral("LastUpdate"))->AsDateTime());
    }
    // What failed here before is tried again, also when later alterations
    // moved the log's date past it.
    m_repetir.clear();
    // The failed indices come from the target's history for this catalogue's file name. They are
    // sorted so that the placeholders of listPending bind in a stable order.
    const AlterationHistory::Situacao situacao =
        AlterationHistory(m_d.BaseAlteracoes.connection()).situacao(nomeDoCatalogo());
    QList<int> falhas(situacao.falhas.begin(), situacao.falhas.end());
    std::sort(falhas.begin(), falhas.end());
    for (int indice : falhas)
        m_repetir << indice;
    listPending();
}

void AlterationRun::listPending()
{
    // The values are appended in the order their marks appear in the text: :d1, then :R0, :R1 and
    // so on, then :D2. For example, m_repetir {3, 7} with only pending gives "(Data >= :d1 Or
    // Indice In (:R0,:R1)) And Alterado = :D2" with the values {start, 3, 7, false}.
    if (!m_repetir.isEmpty()) {
        QString marcas;
        TVarParams valores{m_startDate};
        for (int k = 0; k < m_repetir.size(); ++k) {
            marcas += (k ? QStringLiteral(",:R") : QStringLiteral(":R")) + QString::number(k);
            valores << m_repetir[k];
        }
        const QString onde = QStringLiteral("(Data >= :d1 Or Indice In (") + marcas + QStringLiteral("))");
        if (m_onlyPending)
            valores << false;
        OrvoSql(&m_d.Alteracoes,
                QStringLiteral("Select *From Alteracoes Where ") + onde
                    + (m_onlyPending ? QStringLiteral(" And Alterado = :D2  Order By Prioridade,Indice,CodAcao")
                                     : QStringLiteral(" Order By Prioridade,  Indice,CodAcao")),
                valores);
        return;
    }
    // Without repeats, the start date alone filters the list. Both branches sort by Prioridade,
    // Indice and CodAcao, the order the run walks.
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

AlterationRun::Selecao AlterationRun::selecao() const
{
    // Captures everything that decides which rows are listed, so usarSelecao can put it back
    // later.
    return {m_startDate, m_onlyPending, m_repetir, DataInicialFixa};
}

void AlterationRun::usarSelecao(const Selecao &selecao)
{
    // Assigns the fields directly, with no notification and no listing; the caller lists again
    // when it needs the new rows.
    m_startDate = selecao.inicio;
    m_onlyPending = selecao.somentePendentes;
    m_repetir = selecao.repetir;
    DataInicialFixa = selecao.dataFixa;
}

void AlterationRun::cancel()
{
    // Resets Alterado on every row of Alteracoes, not only the listed ones, then lists again, so
    // each company's pass starts with all rows pending.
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
    // A database on a PostgreSQL server is named by its URI.
    if (db::isServerUri(caminho))
        return caminho.trimmed();
    // An empty path is returned as is. A path naming an existing file is kept as written. For
    // example, "dados\emp.db" that is not a file becomes "dados/emp.db" only when that file
    // exists; otherwise the text is returned unchanged.
    if (caminho.isEmpty() || QFileInfo(caminho).isFile())
        return caminho;
    QString slashed = caminho;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(slashed).isFile() ? slashed : caminho;
}

} // namespace

QStringList AlterationRun::Empresas() const
{
    // Without a company list, this yields a single empty name, so callers walk exactly one entry
    // for the workspace's own database.
    return m_d.CompanyList ? m_d.CompanyList->ReadSections() : QStringList{QString()};
}

QList<AlteracaoNoHistorico> AlterationRun::HistoricoNaEmpresa(const QString &empresa, int indice) const
{
    // With a list, the company's DataBaseDir is used. Without one, the workspace's target file is
    // used and the company name is ignored.
    const QString arquivo = m_d.CompanyList
        ? arquivoDaEmpresa(m_d.CompanyList->ReadString(empresa, QStringLiteral("DataBaseDir")))
        : m_d.BaseAlteracoes.FileName();
    QList<AlteracaoNoHistorico> execucoes;
    // A missing path, or a local path that is no file, gives an empty list rather than an error.
    if (arquivo.isEmpty() || (!db::isServerUri(arquivo) && !QFileInfo(arquivo).isFile()))
        return execucoes;
    try {
        // The database is opened read-only, so showing its history changes nothing in the
        // company's file.
        db::TargetDatabase banco(arquivo, db::SqliteFile::ReadOnly);
        const QString catalogo = nomeDoCatalogo();
        for (const AlteracaoNoHistorico &e : AlterationHistory(banco.db()).todas())
            if (e.indice == indice && e.catalogo.compare(catalogo, Qt::CaseInsensitive) == 0)
                execucoes << e;
    } catch (const std::exception &) {
        // A file that is no database has no history to show.
    }
    return execucoes;
}

// On a missing file, the error is shown and false is returned. run then counts the company as
// passed over and goes to the next one.
bool AlterationRun::AbrirBaseEmpresa(const QString &empresa, const QString &caminho)
{
    const QString arquivo = arquivoDaEmpresa(caminho);
    if (arquivo.isEmpty() || (!db::isServerUri(arquivo) && !QFileInfo(arquivo).isFile())) {
        ShowError({QStringLiteral("Não foi encontrado o banco de dados no caminho "), caminho,
                   QStringLiteral(" na empresa"), empresa});
        return false;
    }
    // Every connection of the session goes, the catalogue's too; the
    // catalogue opens again with its next use. The look-up tables of the
    // alteration rows (action names, types) are opened again at once, so
    // that the rows keep showing their names.
    const bool acoes = m_d.Acoes.Active();
    // The look-up tables' open state is recorded before the session closes, because closing it
    // closes them too.
    const bool tipos = m_d.TipoDados.Active();
    m_d.Session1.SetActive(false);
    m_d.BaseAlteracoes.CloseDataSets();
    m_d.BaseAlteracoes.Close();
    // The alias editor's calls run before Open, so the target opens under the workspace's alias
    // name on the company's file.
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

QString AlterationRun::nomeDoCatalogo() const
{
    // The catalogue is identified by its file name without the folder. History entries are stored
    // and matched by this name.
    return QFileInfo(m_d.Orvo_DataBase_Update.FileName()).fileName();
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
    // Another installation or run at this site is refused before anything.
    SiteLock site(m_d.Dir.ApDir());
    RunGuard running(*this);
    m_resumo = ResumoAlteracao();
    m_interrompida = false;
    // Interromper is asked at each check until it answers yes. From then on, every check returns
    // true without asking, and the status is set once.
    const auto interromper = [this] {
        if (!m_interrompida && Interromper && Interromper()) {
            m_interrompida = true;
            setStatusText(QStringLiteral("Atualização interrompida"));
        }
        return m_interrompida;
    };
    // The start time of the run is cut to whole seconds, so 10:15:42.873 becomes 10:15:42. Every
    // history entry of this run carries this same value.
    m_execucao = QDateTime::currentDateTime();
    m_execucao.setTime(QTime(m_execucao.time().hour(), m_execucao.time().minute(), m_execucao.time().second()));
    // The workspace the run started on. The message loop's turns let the
    // person open another script meanwhile; the run then stops rather than
    // apply another catalogue or re-point another alias.
    const QString alias = m_d.BaseAlteracoes.AliasName();
    const QString catalogo = m_d.Orvo_DataBase_Update.FileName();

    const bool porEmpresa = m_d.CompanyList != nullptr;
    // Without a list, a single empty entry stands for the workspace's own database.
    const QStringList entradas = porEmpresa ? m_d.CompanyList->ReadSections() : QStringList{QString()};
    // A list without companies would alter nothing and say it had.
    if (porEmpresa && entradas.isEmpty())
        throw Error(QStringLiteral("A lista de empresas %1 não existe ou não tem nenhuma empresa: nenhum banco de "
                                   "dados foi alterado.")
                        .arg(m_d.CompanyList->FileName()));
    m_passagens.clear();
    for (const QString &entrada : entradas) {
        // Lets the window handle events between companies, which is where Interromper can see a
        // cancel and the workspace can change.
        ui().processEvents();
        if (interromper())
            return;
        if (!WorkspaceAberto() || m_d.BaseAlteracoes.AliasName() != alias
            || m_d.Orvo_DataBase_Update.FileName() != catalogo)
            throw Error(QStringLiteral("A atualização dos bancos de dados foi interrompida: o catálogo de alterações "
                                       "ou o banco de dados a alterar foi fechado ou trocado durante a execução."));
        // Without a list, this is the path reported and snapshotted. With a list, it is replaced
        // by the company's path.
        QString caminho = m_d.BaseAlteracoes.FileName();
        PassagemDaEmpresa passagem;
        passagem.empresa = entrada;
        try {
            if (porEmpresa) {
                setStatusText(QStringLiteral("Atualizando empresa ") + entrada.toUpper());
                caminho = m_d.CompanyList->ReadString(entrada, QStringLiteral("DataBaseDir"));
                // Reopening the target on the company's file comes first. The start date, the
                // failed indices and the reset of Alterado then come from that company's own log
                // and history.
                if (!AbrirBaseEmpresa(entrada, caminho)) {
                    ++m_resumo.empresasIgnoradas;
                    passagem.banco = caminho;
                    passagem.situacao = PassagemDaEmpresa::NaoEncontrada;
                    passagem.mensagem = QStringLiteral("banco de dados não encontrado");
                    m_passagens << passagem;
                    continue;
                }
                caminho = m_d.BaseAlteracoes.FileName();
                CarregarDataInicial();
                cancel();
            }
            passagem.banco = caminho;
            // The schema is read before any change and compared after the pass, so the differences
            // cover only this company's changes.
            const SchemaDescription antes = SchemaDescription::ofFile(caminho);
            // The snapshot comes before anything in the database changes,
            // the history table included.
            std::optional<DatabaseSnapshot> copia;
            // A snapshot is taken only when some row is still to be done. If the snapshot fails,
            // the company is counted, reported and skipped untouched, and its pass is recorded as
            // SemCopia.
            if (Copias && temTrabalho()) {
                try {
                    copia = Copias->take(entrada, caminho, QStringLiteral("antes da atualização"));
                    passagem.copia = copia->arquivo;
                } catch (const Error &e) {
                    ++m_resumo.empresasSemCopia;
                    passagem.situacao = PassagemDaEmpresa::SemCopia;
                    passagem.mensagem = e.message();
                    m_passagens << passagem;
                    ShowError({porEmpresa ? QStringLiteral("A empresa %1 não foi atualizada:").arg(entrada)
                                          : QStringLiteral("O banco de dados não foi atualizado:"),
                               e.message()});
                    continue;
                }
            }
            // Counted as updated once its snapshot step is past, even if every alteration then
            // fails.
            ++m_resumo.empresas;
            if (OnEmpresa)
                OnEmpresa(entrada);
            // Rows this database's history holds as done are marked before the walk, so they are
            // skipped below.
            aplicarHistorico();

            // The failure count before the walk tells whether this company added any failures.
            const int falhasAntes = m_resumo.comFalha;
            db::TQuery &lista = m_d.Alteracoes;
            lista.First();
            while (!lista.Eof()) {
                if (interromper())
                    return;
                // Sql and Erro are cleared before executing, so the row shows only this attempt's
                // statements and errors.
                if (!campo(QStringLiteral("Alterado"))->AsBoolean()) {
                    lista.Edit();
                    campo(QStringLiteral("Sql"))->Clear();
                    campo(QStringLiteral("Erro"))->Clear();
                    const int codAcao = campo(QStringLiteral("CodAcao"))->AsInteger();
                    const bool alterado = executarAlteracao(codAcao);
                    editarAtual();
                    campo(QStringLiteral("Alterado"))->SetAsBoolean(alterado);
                    lista.Post();
                    // When a created table brought plain columns with it, their rows of the same
                    // table are marked done: those that are neither primary key nor indexed. Their
                    // indices bind first, then CodTabela, false and false for the three named
                    // marks. The refresh lets the walk see those rows as done.
                    if (alterado && !m_colunasCriadas.simples.isEmpty()) {
                        // The table's plain columns went into it: their rows
                        // read as done, and the walk passes over them.
                        TSqlParams marcas;
                        for (const QVariant &indice : m_colunasCriadas.simples)
                            AddParamValue(marcas, indice);
                        AppendValues(marcas.Values, {campo(QStringLiteral("CodTabela"))->Value(), false, false});
                        OrvoSql(&m_d.Aux,
                                QStringLiteral("Update Alteracoes Set Alterado = True Where Indice  In (")
                                    + marcas.Marks
                                    + QStringLiteral(") And CodTabela = :CodTabela And ChavePrimaria = :ChavePrima And "
                                                     "Indexado = :Indexado"),
                                marcas.Values);
                        lista.Refresh();
                    }
                    // Each executed row adds exactly one to either the success or the failure
                    // counter.
                    ++(alterado ? m_resumo.comExito : m_resumo.comFalha);
                    const AlteracaoResultado resultado{entrada,
                                                       campo(QStringLiteral("TabelaC"))->AsString(),
                                                       campo(QStringLiteral("Alteracao"))->AsString(),
                                                       codAcao,
                                                       campo(QStringLiteral("AcaoL"))->AsString(),
                                                       alterado,
                                                       campo(QStringLiteral("Erro"))->AsString(),
                                                       campo(QStringLiteral("Sql"))->AsString(),
                                                       campo(QStringLiteral("Indice"))->AsInteger()};
                    passagem.alteracoes << resultado;
                    if (OnAlteracao)
                        OnAlteracao(resultado);
                }
                lista.Next();
            }
            // A pass with at least one new failure is marked ComFalhas. A later restore may
            // overwrite this as Restaurada.
            const bool falhou = m_resumo.comFalha > falhasAntes;
            if (falhou) {
                ++m_resumo.empresasComFalha;
                passagem.situacao = PassagemDaEmpresa::ComFalhas;
            }
            // Restoring needs the option, a snapshot and a successful put-back. When the put-back
            // fails, the pass falls through and the log row is still written.
            if (falhou && RestaurarEmFalha && copia && restaurar(passagem, *copia)) {
                // Exactly as it was: no row in its update log either.
            } else {
                registrarLogDeAtualizacao();
            }
            // The after-schema is read from the same path, so after a restore it equals the
            // before-schema.
            passagem.diferencas = compareSchemas(antes, SchemaDescription::ofFile(caminho));
            m_passagens << passagem;
        } catch (const EAbort &) {
            // An abort leaves the run unchanged. Any other exception is re-thrown as an Error
            // naming the company and its database, or "(sem caminho)" when the path is empty.
            throw;
        } catch (const std::exception &e) {
            // Which database the run stopped on.
            const QString onde = porEmpresa
                ? QStringLiteral("Empresa %1, banco de dados %2")
                      .arg(entrada, caminho.isEmpty() ? QStringLiteral("(sem caminho)") : caminho)
                : QStringLiteral("Banco de dados %1").arg(caminho);
            throw Error(onde + QStringLiteral(": ") + messageOf(e));
        }
    }
    // Only when the option is set; a run left through interruption or an exception returns earlier
    // and shows nothing.
    if (MostrarConclusao)
        mostrarConclusao();
}

bool AlterationRun::restaurar(PassagemDaEmpresa &passagem, const DatabaseSnapshot &copia)
{
    // Nothing of the run may hold the file while its pages go back.
    m_d.BaseAlteracoes.CloseDataSets();
    try {
        Copias->putBack(copia);
    } catch (const Error &e) {
        passagem.mensagem = e.message();
        ShowError({QStringLiteral("A empresa %1 ficou com as alterações que deram certo:").arg(passagem.empresa),
                   e.message()});
        return false;
    }
    passagem.situacao = PassagemDaEmpresa::Restaurada;
    passagem.mensagem = QStringLiteral("restaurada a cópia %1").arg(copia.arquivo);
    ++m_resumo.empresasRestauradas;
    return true;
}

bool AlterationRun::temTrabalho()
{
    // Work means a row not yet marked done whose index is not already done in this database's
    // history.
    const QSet<int> feitas = AlterationHistory(m_d.BaseAlteracoes.connection()).situacao(nomeDoCatalogo()).feitas;
    db::TQuery &lista = m_d.Alteracoes;
    bool trabalho = false;
    // Stops at the first row with work, then rewinds to the first row, so the walk that follows
    // starts at the top.
    for (lista.First(); !lista.Eof() && !trabalho; lista.Next())
        trabalho = !campo(QStringLiteral("Alterado"))->AsBoolean()
            && !feitas.contains(campo(QStringLiteral("Indice"))->AsInteger());
    lista.First();
    return trabalho;
}

namespace {

QString contagem(int n, const char *um, const char *varios)
{
    // Only exactly one takes the singular; zero and more take the plural.
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? um : varios);
}

} // namespace

void AlterationRun::mostrarConclusao()
{
    // A complete run gets a plain success message. Otherwise the warning lists only the kinds of
    // shortfall whose count is above zero, joined by "; ".
    if (!m_resumo.incompleto()) {
        ShowInfo({QStringLiteral("Atualizacao efetuada com exito")});
        return;
    }
    QStringList partes;
    if (m_resumo.comFalha > 0)
        partes << contagem(m_resumo.comFalha, "alteração falhou", "alterações falharam") + QStringLiteral(" em ")
                + contagem(m_resumo.empresasComFalha, "empresa", "empresas");
    if (m_resumo.empresasIgnoradas > 0)
        partes << contagem(m_resumo.empresasIgnoradas, "empresa não foi atualizada", "empresas não foram atualizadas")
                + QStringLiteral(" (banco de dados não encontrado)");
    if (m_resumo.empresasSemCopia > 0)
        partes << contagem(m_resumo.empresasSemCopia, "empresa não foi atualizada", "empresas não foram atualizadas")
                + QStringLiteral(" (não foi possível fazer a cópia de segurança)");
    if (m_resumo.empresasRestauradas > 0)
        partes << contagem(m_resumo.empresasRestauradas, "empresa foi restaurada", "empresas foram restauradas")
                + QStringLiteral(" como estava antes");
    Dialog aviso;
    aviso.kind = DialogKind::Warning;
    aviso.caption = captions::Warning;
    aviso.text = QStringLiteral("A atualização terminou com falhas: ") + partes.join(QStringLiteral("; "))
        + QStringLiteral(". Veja os erros de cada alteração.");
    aviso.buttons = {{Answer::Ok, captions::Ok}};
    aviso.sound = Sound::Beep;
    aviso.closeAnswer = Answer::Ok;
    ui().ask(aviso);
}

bool AlterationRun::despachar(int codAcao)
{
    // The alteration text is read once and passed to the handlers that take it. Codes 11 and 14
    // share the index handler, and code 12 inserts data into the row's table.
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

namespace {

// A row's statements may add or rebuild tables only in a change of the
// schema; inserts and free data statements keep the database's foreign-key
// enforcement and actions.
db::ChangeKind tipoDaMudanca(int codAcao, const QString &script)
{
    // An insert row, or a script row whose statement parses as pass-through, is a data change.
    // Every other code, including unknown ones, opens a schema change.
    if (codAcao == 12)
        return db::ChangeKind::Data;
    if (codAcao == 5 && db::parseAccessStatement(script).kind == db::AccessStatement::PassThrough)
        return db::ChangeKind::Data;
    return db::ChangeKind::Schema;
}

} // namespace

void AlterationRun::registrarMotivo(const std::exception &e)
{
    // Carriage returns and newlines become spaces, so an exception's message is recorded as a
    // single line.
    QString motivo = messageOf(e);
    motivo.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    RegistrarErro(motivo.trimmed());
}

bool AlterationRun::executarAlteracao(int codAcao)
{
    // The list of created columns is reset before each row, so run marks only the columns of this
    // row's table.
    db::TDatabase &alvo = m_d.BaseAlteracoes;
    m_colunasCriadas = ListaDeCampos();
    try {
        // A failure to begin is recorded on the row and re-thrown. run then stops, naming the
        // company, because no row can be altered there.
        alvo.StartTransaction(tipoDaMudanca(codAcao, campo(QStringLiteral("SqlScript"))->AsString()));
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        // Locked by another program past the wait, for instance: no
        // alteration can be made there; the run stops with the reason.
        RegistrarErro(QStringLiteral("Não foi possível iniciar a alteração no banco de dados"));
        throw;
    }
    bool alterado = false;
    try {
        alterado = despachar(codAcao);
        // The handler's result is trusted only while the transaction is still open. If SQLite
        // ended it, the row reads as failed.
        if (alterado && !alvo.InTransaction()) {
            // SQLite ended the transaction on an error of its own: what
            // followed was not part of it.
            RegistrarErro(QStringLiteral("A transação da alteração foi desfeita pelo banco de dados"));
            alterado = false;
        }
    } catch (...) {
        // A failure outside the statements leaves the run; the alteration
        // is undone first.
        alvo.Rollback();
        throw;
    }
    if (alterado) {
        try {
            // The history entry is written inside the transaction, so it is committed or lost
            // together with the alteration.
            registrarNoHistorico(true);
            alvo.Commit();
            return true;
        } catch (const EAbort &) {
            alvo.Rollback();
            throw;
        } catch (const std::exception &e) {
            RegistrarErro(QStringLiteral("Não foi possível gravar a alteração no banco de dados"));
            registrarMotivo(e);
            m_colunasCriadas = ListaDeCampos();
        }
    }
    // Reached on a failed row or a failed commit. After the rollback, the failure entry is written
    // outside the transaction so it is not undone with the alteration, and a failure to write it
    // only adds its reason to Erro.
    alvo.Rollback();
    m_colunasCriadas = ListaDeCampos();
    try {
        registrarNoHistorico(false);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        registrarMotivo(e);
    }
    return false;
}

void AlterationRun::registrarNoHistorico(bool alterado)
{
    // One entry is written for the row with its Sql and Erro. For a created table, one extra done
    // entry is written per plain column, with action 6 and empty Sql and Erro, and the column name
    // is empty when nomesSimples is shorter.
    AlterationHistory historico(m_d.BaseAlteracoes.connection());
    AlteracaoNoHistorico entrada{campo(QStringLiteral("Indice"))->AsInteger(),
                                 nomeDoCatalogo(),
                                 m_execucao,
                                 alterado,
                                 campo(QStringLiteral("TabelaC"))->AsString(),
                                 campo(QStringLiteral("Alteracao"))->AsString(),
                                 campo(QStringLiteral("CodAcao"))->AsInteger(),
                                 campo(QStringLiteral("Sql"))->AsString(),
                                 campo(QStringLiteral("Erro"))->AsString()};
    historico.registrar(entrada);
    // The plain columns of a created table are done with it.
    for (qsizetype k = 0; alterado && k < m_colunasCriadas.simples.size(); ++k)
        historico.registrar({m_colunasCriadas.simples[k].toInt(), entrada.catalogo, m_execucao, true, entrada.tabela,
                             m_colunasCriadas.nomesSimples.value(k), 6, QString(), QString()});
}

void AlterationRun::aplicarHistorico()
{
    AlterationHistory historico(m_d.BaseAlteracoes.connection());
    // The history is ensured before it is read, then matched by the catalogue's file name.
    historico.garantir();
    const QSet<int> feitas = historico.situacao(nomeDoCatalogo()).feitas;
    if (feitas.isEmpty())
        return;
    // The listed alterations done here before are passed over, and read as
    // done for this database.
    TSqlParams marcas;
    db::TQuery &lista = m_d.Alteracoes;
    // Collects the index of every listed row not yet marked but already done here, then marks them
    // all in one update and refreshes the list.
    for (lista.First(); !lista.Eof(); lista.Next())
        if (!campo(QStringLiteral("Alterado"))->AsBoolean()
            && feitas.contains(campo(QStringLiteral("Indice"))->AsInteger()))
            AddParamValue(marcas, campo(QStringLiteral("Indice"))->Value());
    if (marcas.Values.isEmpty())
        return;
    OrvoSql(&m_d.Aux,
            QStringLiteral("Update Alteracoes Set Alterado = True Where Indice In (") + marcas.Marks + QLatin1Char(')'),
            marcas.Values);
    lista.Refresh();
}

void AlterationRun::registrarLogDeAtualizacao()
{
    db::TQuery &log = m_d.OrvoDataBaseUpdate;
    // The log is queried so that Insert appends to it. The LastUpdate written here is what
    // CarregarDataInicial reads first at the next listing, so that listing starts from this run's
    // last alteration date.
    OrvoSql(&log, QStringLiteral("select *from OrvoDataBaseUpdate "));
    // The Data of the row the walk ended on: the last of the list in its
    // order; an empty list gives the zero date-time.
    const QDateTime ultima = campo(QStringLiteral("Data"))->AsDateTime();
    log.Insert();
    log.FieldByName(QStringLiteral("LastUpdate"))->SetAsDateTime(ultima);
    log.Post();
}

} // namespace orvo
