#include "alter/AlterationRun.h"

#include "db/OrvoSql.h"
#include "db/RecordHelpers.h"
#include "ui/Abort.h"
#include "workspace/TD.h"

namespace orvo {

// The statement and look-up helpers that the action handlers share. They
// work on the current alteration (the current row of Alteracoes) and on the
// target database BaseAlteracoes.

// The current alteration's row stays in edit mode while its statements run:
// its Sql and Erro are posted once, when the alteration has ended (its
// outcome is then in the target's history already).

bool AlterationRun::ExecutarSql(const QString &sql)
{
    try {
        editarAtual();
        campo(QStringLiteral("Sql"))->SetAsString(campo(QStringLiteral("Sql"))->AsString() + sql + QLatin1Char('\r'));
        ReconectarBase();
        m_d.ExecAlteracao.SetSQL(sql);
        m_d.ExecAlteracao.ExecSQL();
        ReconectarBase();
        return true;
    } catch (const EAbort &) {
        // Stopped on purpose, its message shown: the run ends here.
        throw;
    } catch (const std::exception &e) {
        // The statement, then the database's own reason.
        RegistrarErro(QStringLiteral("Erro Executando Consulta ") + sql);
        registrarMotivo(e);
        return false;
    }
}

void AlterationRun::RegistrarErro(const QString &mensagem)
{
    editarAtual();
    campo(QStringLiteral("Erro"))
        ->SetAsString(campo(QStringLiteral("Erro"))->AsString() + mensagem + QLatin1Char('\r'));
}

void AlterationRun::ReconectarBase()
{
    // Every list and statement of the target is read again after a change.
    // The connection itself stays: SQLite shows a connection its own schema
    // changes at once, and the alteration's transaction lives on it; opening
    // the database again would only read the alias again.
    m_d.ExecAlteracao.Close();
    m_d.BaseAlteracoes.CloseDataSets();
    if (!m_d.BaseAlteracoes.Connected())
        m_d.BaseAlteracoes.Open();
}

QString AlterationRun::NomeTabela()
{
    // A code that Tabelas does not hold names no table: the statements then
    // fail and say so, instead of acting on whatever table the look-up
    // stood on.
    const QVariant codigo = campo(QStringLiteral("CodTabela"))->Value();
    if (codigo.isNull() || !LocateRecord(&m_d.AuxTabelas, QStringLiteral("CodTabela"), {codigo}))
        return QString();
    return m_d.AuxTabelas.FieldByName(QStringLiteral("Tabela"))->AsString();
}

bool AlterationRun::nomeListado(db::TDataSet &lista, const QString &nome)
{
    const QString procurado = nome.toUpper();
    for (lista.First(); !lista.Eof(); lista.Next())
        if (lista.FieldByName(QStringLiteral("NAME"))->AsString().toUpper() == procurado)
            return true;
    return false;
}

bool AlterationRun::tabelaListada(const QString &nome)
{
    m_d.RxTabelas.Close();
    m_d.RxTabelas.Open();
    return nomeListado(m_d.RxTabelas, nome);
}

bool AlterationRun::TabelaExiste(const QString &nome)
{
    ReconectarBase();
    return tabelaListada(nome);
}

bool AlterationRun::CampoExiste(const QString &nome)
{
    const QString tabela = NomeTabela();
    ReconectarBase();
    // A table that does not exist has no columns; its list cannot be opened.
    if (!tabelaListada(tabela))
        return false;
    m_d.RxFields.Close();
    m_d.RxFields.SetItemType(db::dtFields);
    m_d.RxFields.SetTableName(tabela);
    m_d.RxFields.Open();
    return nomeListado(m_d.RxFields, nome);
}

AlterationRun::Campos AlterationRun::SepararCampos(const QString &texto)
{
    const qsizetype barra = texto.indexOf(QLatin1Char('/'));
    if (barra < 0)
        return {texto, QString()};
    return {texto.left(barra), texto.mid(barra + 1)};
}

std::optional<QString> AlterationRun::DefinicaoCampo(const QVariant &indice)
{
    const std::optional<Definicao> d = definicao(indice);
    if (!d)
        return std::nullopt;
    return d->nome + QStringLiteral("  ") + d->tipo + (d->notNull ? QStringLiteral(" Not Null") : QString());
}

std::optional<AlterationRun::Definicao> AlterationRun::definicao(const QVariant &indice)
{
    db::TQuery &linha = m_d.Aux1;
    OrvoSql(&linha, QStringLiteral("Select *From Alteracoes Where Indice = :d1"), {indice});
    const QString alteracao = linha.FieldByName(QStringLiteral("Alteracao"))->AsString();
    const QString nome = campo(QStringLiteral("CodAcao"))->AsInteger() == 8 ? SepararCampos(alteracao).New : alteracao;

    // A type code that TipoDados does not hold would take the type word of
    // whatever row the look-up stood on: the column is not written at all.
    const QVariant tipo = linha.FieldByName(QStringLiteral("CodTipoDados"))->Value();
    if (tipo.isNull() || !LocateRecord(&m_d.TipoDados, QStringLiteral("CodTipoDados"), {tipo})) {
        RegistrarErro(QStringLiteral("Tipo de dados %1 não encontrado na tabela TipoDados para o campo %2")
                          .arg(tipo.isNull() ? QStringLiteral("(vazio)") : tipo.toString(), nome));
        return std::nullopt;
    }
    QString tipoSql = m_d.TipoDados.FieldByName(QStringLiteral("InternalName"))->AsString();
    if (m_d.TipoDados.FieldByName(QStringLiteral("UsesTamanho"))->AsBoolean())
        tipoSql += QLatin1Char('(') + QString::number(linha.FieldByName(QStringLiteral("Tamanho"))->AsInteger())
            + QLatin1Char(')');
    const bool notNull = linha.FieldByName(QStringLiteral("Requerido"))->AsBoolean()
        || linha.FieldByName(QStringLiteral("ChavePrimaria"))->AsBoolean();
    return Definicao{nome, tipoSql, notNull};
}

} // namespace orvo
