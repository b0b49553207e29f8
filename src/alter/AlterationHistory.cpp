#include "alter/AlterationHistory.h"

#include "db/FieldTypes.h"
#include "dialect/AccessDialect.h"
#include "dialect/SqliteSchema.h"

namespace orvo {

using namespace db::sqlite;

const QString AlterationHistory::Tabela = QStringLiteral("OrvoDataBaseHistory");

bool AlterationHistory::existe()
{
    return findTable(m_db, Tabela).has_value();
}

void AlterationHistory::garantir()
{
    if (existe())
        return;
    db::executeAccessStatement(m_db,
                               QStringLiteral("Create Table OrvoDataBaseHistory (Indice  Long Not Null, "
                                              "Catalogo  Text(255), DataExecucao  DateTime, Alterado  YesNo, "
                                              "Tabela  Text(80), Alteracao  Text(80), CodAcao  Long, "
                                              "Sql  Memo, Erro  Memo)"));
}

AlterationHistory::Situacao AlterationHistory::situacao(const QString &catalogo)
{
    Situacao s;
    if (!existe())
        return s;
    for (const QVariantList &row :
         rows(m_db,
              QStringLiteral("SELECT Indice, Alterado FROM OrvoDataBaseHistory WHERE Catalogo = ? COLLATE NOCASE "
                             "ORDER BY rowid"),
              {catalogo})) {
        const int indice = row.value(0).toInt();
        const bool feita = row.value(1).toInt() != 0;
        (feita ? s.feitas : s.falhas).insert(indice);
        (feita ? s.falhas : s.feitas).remove(indice);
    }
    return s;
}

void AlterationHistory::registrar(const AlteracaoNoHistorico &e)
{
    rows(m_db,
         QStringLiteral("INSERT INTO OrvoDataBaseHistory (Indice, Catalogo, DataExecucao, Alterado, Tabela, Alteracao, "
                        "CodAcao, Sql, Erro) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {e.indice, e.catalogo, db::dateTimeText(e.quando), int(e.alterado), e.tabela, e.alteracao, e.codAcao, e.sql,
          e.erro});
}

QList<AlteracaoNoHistorico> AlterationHistory::todas()
{
    QList<AlteracaoNoHistorico> entradas;
    if (!existe())
        return entradas;
    for (const QVariantList &row :
         rows(m_db,
              QStringLiteral("SELECT Indice, Catalogo, DataExecucao, Alterado, Tabela, Alteracao, CodAcao, Sql, "
                             "Erro FROM OrvoDataBaseHistory ORDER BY rowid")))
        entradas.append({row.value(0).toInt(), row.value(1).toString(), db::dateTimeOfStored(row.value(2)),
                         row.value(3).toInt() != 0, row.value(4).toString(), row.value(5).toString(),
                         row.value(6).toInt(), row.value(7).toString(), row.value(8).toString()});
    return entradas;
}

} // namespace orvo
