#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

namespace orvo {

// One alteration as a run left it in a target database.
struct AlteracaoNoHistorico {
    int indice = 0;   // the catalogue row's Indice
    QString catalogo; // the catalogue's file name
    QDateTime quando; // when the run began its pass over this database
    bool alterado = false;
    QString tabela;    // TabelaC
    QString alteracao; // Alteracao
    int codAcao = 0;
    QString sql;  // the statements issued, each ended by a carriage return
    QString erro; // the error lines, each ended by a carriage return
};

// The history of the alterations applied to one target database: the table
// OrvoDataBaseHistory beside the update log OrvoDataBaseUpdate, one row per
// alteration per run. A run writes an alteration's row in the same
// transaction as the alteration's statements when it succeeds (a crash
// loses both, and the next run does the alteration again), and on its own
// right after the rollback when it fails.
//
// It decides what a run does in that database: the alterations its history
// records as done are passed over, and those whose last try there failed are
// tried again, whatever their date.
class AlterationHistory {
public:
    static const QString Tabela;

    explicit AlterationHistory(QSqlDatabase db) : m_db(db) {}

    bool existe();
    // Creates the table when it is missing.
    void garantir();

    // What the history says of a catalogue's alterations: the last outcome
    // of each Indice that has a row.
    struct Situacao {
        QSet<int> feitas;
        QSet<int> falhas;
    };
    // Empty when there is no history.
    Situacao situacao(const QString &catalogo);

    void registrar(const AlteracaoNoHistorico &entrada);
    // Every row, in the order written; none when there is no history.
    QList<AlteracaoNoHistorico> todas();

private:
    QString sql(const char *sqlite) const;
    QList<QVariantList> query(const QString &text, const QVariantList &values = {});

    QSqlDatabase m_db;
};

} // namespace orvo
