#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "alter/AlterationHistory.h"
#include "alter/DatabaseSnapshots.h"
#include "alter/SchemaDifferences.h"

#include <functional>
#include <optional>

namespace orvo {

class TD;

namespace db {
class TDataSet;
class TField;
class TQuery;
} // namespace db

// What one alteration of a pass came to, as it was posted to its catalogue
// row (for the console, which prints the pass as it goes).
struct AlteracaoResultado {
    QString empresa;   // the company's section; empty without a company list
    QString tabela;    // TabelaC
    QString alteracao; // Alteracao
    int codAcao = 0;
    QString acao; // AcaoL (the action's name in the catalogue)
    bool alterado = false;
    QString erro; // Erro: lines ended by a carriage return
    QString sql;  // Sql: the statements issued, each ended by a carriage return
};

// What one company's pass came to, for the report of a run.
struct PassagemDaEmpresa {
    enum Situacao {
        Atualizada,    // every alteration done (or none to do)
        ComFalhas,     // some alteration failed; the others stay done
        Restaurada,    // some alteration failed and the database was put back as it was
        NaoEncontrada, // no database file: passed over
        SemCopia,      // its snapshot could not be made: passed over before anything changed
    };
    QString empresa; // empty without a company list
    QString banco;   // the database file
    Situacao situacao = Atualizada;
    QString copia;    // the snapshot taken before the pass; empty when none
    QString mensagem; // why it was passed over, or what the restore met
    QList<AlteracaoResultado> alteracoes;
    QList<SchemaDifference> diferencas; // of its schema, from before the pass to after it
};

// The console's lines for one alteration, each starting with indent: table,
// Alteracao, action (name and code), "ok" or "FAILED", separated by tabs; then
// its error lines, indented once more by two blanks (a statement's own line
// breaks keep that indent).
QString textoDoResultado(const AlteracaoResultado &resultado, const QString &indent);

// Counts of a run, for the console's summary line.
struct ResumoAlteracao {
    int empresas = 0;            // passes made (the open target counts as one)
    int empresasIgnoradas = 0;   // companies whose database file was missing
    int empresasComFalha = 0;    // passes in which an alteration failed
    int empresasSemCopia = 0;    // companies passed over: their snapshot could not be made
    int empresasRestauradas = 0; // companies put back as they were after a failure
    int comExito = 0;
    int comFalha = 0;

    // Whether anything failed or a company was passed over.
    bool incompleto() const { return comFalha > 0 || empresasIgnoradas > 0 || empresasSemCopia > 0; }
};

// The console's summary line of a run, with its line break.
QString textoDoResumo(const ResumoAlteracao &resumo);

// The alteration run: applies the catalogue's pending alterations to the
// target database of every company of the data module's company list (or to
// the one open target database), dispatching each catalogue row by its action
// code to the handlers below and writing back to the row the statements
// issued (Sql), the errors met (Erro) and the outcome (Alterado); each
// company's pass ends with a row in its update log OrvoDataBaseUpdate.
//
// It holds the state that the review window TAlterarDbs shows: the start
// date of the list (the window's D1), the filter "Listar Somente não
// atualizados" (ChListAtualizados) and the status line (lEmpresa). The
// window binds its controls to that state and its buttons to run (Bexec)
// and cancel (BCance); `orvo alter` and `orvo install` call the same
// functions on the console.
//
// Every generated statement goes through ExecutarSql, which logs it, runs it
// and turns its failure into an error line followed by the database's own
// reason: a failed statement never stops the run. Anything else that fails
// (the catalogue cannot be read or written, the update log is missing, the
// target cannot be reopened) leaves the run with its exception, whose
// message then names the company and its database file.
//
// Each alteration is all or nothing in its database: its statements run in
// one transaction of the target, committed when the alteration succeeds and
// rolled back when it fails, so the table is then as it was. Its row in the
// target's history (AlterationHistory) is written in that same transaction
// when it succeeds, on its own when it fails; its catalogue row is posted once
// it has ended. A company's pending alterations are those listed by the date
// rule, less those its history records as done, plus those whose last try
// there failed. One run at a time per site (SiteLock).
//
// Everything works on the data module given and its current alteration, the
// current row of its query Alteracoes.
class AlterationRun {
public:
    explicit AlterationRun(TD &data);
    ~AlterationRun();
    AlterationRun(const AlterationRun &) = delete;
    AlterationRun &operator=(const AlterationRun &) = delete;

    TD &data() const { return m_d; }

    // -- The state the window shows -----------------------------------------
    // The start date of the list. setStartDate only stores it (the window
    // calls listPending after the person changed it).
    QDateTime startDate() const { return m_startDate; }
    void setStartDate(const QDateTime &date);
    // Whether the list holds only the alterations not done yet.
    bool onlyPending() const { return m_onlyPending; }
    void setOnlyPending(bool only);
    // The status line: "Atualizando empresa X" during a run over companies.
    QString statusText() const { return m_statusText; }
    // Whether run is in progress. While it is, a second run is refused and
    // the window keeps its buttons disabled and its closing deferred.
    bool Running() const { return m_running; }
    // Counts of the last run.
    const ResumoAlteracao &Resumo() const { return m_resumo; }
    // Whether a script's workspace is open: the catalogue and the target
    // database connected. Without it prepare and run say so and do nothing,
    // rather than reach whatever files the aliases last named.
    bool WorkspaceAberto() const;

    // A start date that replaces the update log's (CarregarDataInicial), for
    // the console's "--from"; none by default.
    std::optional<QDate> DataInicialFixa;

    // Where each company's snapshot goes before its pass; none: no
    // snapshots (a rehearsal on copies). A company is snapshot only when it
    // has an alteration to run; a snapshot that cannot be made passes the
    // company over before anything in it changes.
    DatabaseSnapshots *Copias = nullptr;
    // Whether a company in which an alteration failed is put back to its
    // snapshot, so that it is either fully updated or exactly as it was
    // (its update log gets no row then).
    bool RestaurarEmFalha = false;
    // Whether the run ends with its closing message (a rehearsal shows its
    // own).
    bool MostrarConclusao = true;
    // What each company's pass of the last run came to.
    const QList<PassagemDaEmpresa> &Passagens() const { return m_passagens; }

    // The start date, the status text or Running changed.
    std::function<void()> OnStateChanged;
    // A company's pass begins (its database is open); empty name without a
    // company list.
    std::function<void(const QString &empresa)> OnEmpresa;
    // An alteration has been run and its row posted.
    std::function<void(const AlteracaoResultado &)> OnAlteracao;

    // -- Before a run ----------------------------------------------------------
    // Makes the run ready, as the window does when it is created: points the
    // target's lists and the statement query at the target database
    // BaseAlteracoes (ApontarListas), clears the status text and marks every
    // alteration as not done (cancel).
    void prepare();
    void ApontarListas();
    // Lists again from the target's last update (CarregarDataInicial), as the
    // window does when it becomes active. Nothing while a run is in progress
    // (the run's list stays as it is) or without a workspace.
    void refresh();

    // -- The run ---------------------------------------------------------------
    // Runs the listed alterations not done yet, over every company of the
    // company list (each with its own list), or over the open target.
    void run();
    // Switches the target database to a company's database file; false (after
    // the error message) when no file exists at the path.
    bool AbrirBaseEmpresa(const QString &empresa, const QString &caminho);
    // The start date from the target's update log (the latest LastUpdate;
    // the zero date for an empty log), then listPending.
    void CarregarDataInicial();
    // Lists the alterations dated on or after the start date's day (only
    // those not done with onlyPending), in the order Prioridade, Indice,
    // CodAcao.
    void listPending();
    // Marks every alteration of the catalogue as not done, then listPending.
    void cancel();
    // The Indice of the alterations whose last try in the current target
    // failed: listPending lists them whatever their date.
    const QVariantList &Repetir() const { return m_repetir; }

    // -- What the history says, for the window ---------------------------------
    // The companies of the company list; without one, the open target
    // database alone, as an empty name.
    QStringList Empresas() const;
    // The runs of an alteration of this catalogue in a company's database,
    // oldest first; none when the database or its history does not exist.
    QList<AlteracaoNoHistorico> HistoricoNaEmpresa(const QString &empresa, int indice) const;

    // -- Table actions -----------------------------------------------------------
    bool AcaoCriarTabela();
    bool AcaoApagarTabela(const QString &nome);
    bool AcaoExecutarScript();
    bool AcaoInserirDados(db::TQuery &query, const QString &tabela, const QString &script);
    // The parenthesised column list of the table created by the current
    // alteration, and the Indice of every row that went into it; none when a
    // column's definition could not be written (its error is recorded).
    struct ListaDeCampos {
        QString texto;
        QVariantList indices;
        // The rows that are neither key nor indexed: done with the table.
        QVariantList simples;
        QStringList nomesSimples;
    };
    std::optional<ListaDeCampos> ListaCampos();

    // -- Field actions -------------------------------------------------------------
    // comIndice false: the column alone, without the index or key its row asks
    // for (the retype and the rename add those once the values are back).
    bool AcaoCriarCampo(const QString &nome, bool comIndice = true);
    bool AcaoApagarCampo(const QString &nome);
    bool AcaoAlterarTipo(const QString &nome);
    bool AcaoRenomearCampo(const QString &texto);

    // -- Index, key and integrity actions ---------------------------------------------
    QString NomeIndice(const QString &x);
    bool IndiceExiste(const QString &x);
    void ApagarIndice(const QString &x);
    void ApagarIndiceCampo(const QString &tabela, const QString &campo);
    bool AcaoCriarIndice(const QString &nome);
    QString NomeIntegridade(const QString &texto);
    bool AcaoCriarIntegridade(const QString &texto);
    bool AcaoApagarIntegridade(const QString &nome);

    // -- Statement and look-up helpers ----------------------------------------------
    bool ExecutarSql(const QString &sql);
    void RegistrarErro(const QString &mensagem);
    void ReconectarBase();
    // The name of the current alteration's table; empty when the catalogue
    // has no table of its code.
    QString NomeTabela();
    bool TabelaExiste(const QString &nome);
    // Whether the current alteration's table has the column; false when the
    // table itself does not exist.
    bool CampoExiste(const QString &nome);
    struct Campos {
        QString Old;
        QString New;
    };
    // Split at the first "/"; without one, Old is the whole text and New is
    // empty.
    static Campos SepararCampos(const QString &texto);
    // "Nome  Text(40) Not Null" for the catalogue row with that Indice; none,
    // after an error line naming the type code, when TipoDados has no such
    // type.
    std::optional<QString> DefinicaoCampo(const QVariant &indice);
    struct Definicao {
        QString nome;
        QString tipo; // "Text(40)"
        bool notNull = false;
    };
    std::optional<Definicao> definicao(const QVariant &indice);

private:
    class RunGuard;

    db::TField *campo(const QString &nome) const;
    void editarAtual();
    void setStatusText(const QString &text);
    void changed();
    bool despachar(int codAcao);
    // Runs the current alteration in one transaction of the target and
    // records its outcome in the target's history.
    bool executarAlteracao(int codAcao);
    void registrarNoHistorico(bool alterado);
    // Creates the target's history when missing and marks as done the
    // listed alterations it records as done.
    void aplicarHistorico();
    QString nomeDoCatalogo() const;
    void registrarLogDeAtualizacao();
    void mostrarConclusao();
    // The engine's reason, as one error line.
    void registrarMotivo(const std::exception &e);
    // Whether the existing column has the catalogue's type and size (its
    // error line names the type found when not).
    bool tipoConfere(const QString &nome, const QString &tipoEncontrado);
    std::optional<QString> tipoDoCampo(const QString &nome);
    // Whether the column holds no Null; false after an error line saying how
    // many it holds, or why the table could not be read.
    bool semNulos(const QString &tabela, const QString &campo);
    bool refusaTmpNewField(const QString &nome);
    bool tabelaListada(const QString &nome);
    // Whether a listed alteration is still to be run in the open target.
    bool temTrabalho();
    // Puts a company back to its snapshot after a failure; false (after the
    // error message) when that cannot be done.
    bool restaurar(PassagemDaEmpresa &passagem, const DatabaseSnapshot &copia);
    bool nomeListado(db::TDataSet &lista, const QString &nome);
    // Whether TmpNewField holds values; none, after its error line, when the
    // table cannot be read.
    std::optional<bool> tmpNewFieldTemDados(const QString &tabela);
    bool apagarTmpNewField(const QString &tabela);
    bool liberarTmpNewField(const QString &tabela);

    TD &m_d;
    QDateTime m_startDate;
    bool m_onlyPending = false;
    QString m_statusText;
    bool m_running = false;
    ResumoAlteracao m_resumo;
    QList<PassagemDaEmpresa> m_passagens;
    QVariantList m_repetir;
    // When the run began (the history's DataExecucao).
    QDateTime m_execucao;
    // The plain columns of a table the current alteration created.
    ListaDeCampos m_colunasCriadas;
};

// The temporary column through which a retype or a rename carries a column's
// values.
inline const QString TmpNewField = QStringLiteral("TmpNewField");

} // namespace orvo
