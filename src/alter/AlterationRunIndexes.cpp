#include "alter/AlterationRun.h"

#include "db/OrvoSql.h"
#include "ui/Abort.h"
#include "workspace/TD.h"

namespace orvo {

// Indexes, primary keys and foreign keys: create an index or the key (11, 14
// and flagged columns of the add-column action), add a foreign key (10), drop
// a constraint (15).
//
// An index is named after its column. The primary key is one constraint over
// every key row of the table (ChavePrimaria), whatever their action, named
// after their Alteracao joined with "_" and "PKey", in the order the catalogue
// returns them.

namespace {

// The Alteracao of every row of a query, joined.
QString juntarAlteracoes(db::TQuery &query, QChar separador)
{
    QStringList nomes;
    for (query.First(); !query.Eof(); query.Next())
        nomes << query.FieldByName(QStringLiteral("Alteracao"))->AsString();
    return nomes.join(separador);
}

} // namespace

QString AlterationRun::NomeIndice(const QString &x)
{
    if (!campo(QStringLiteral("ChavePrimaria"))->AsBoolean())
        return x;
    OrvoSql(&m_d.Aux, QStringLiteral("Select *From Alteracoes Where CodTabela = :d1 And  ChavePrimaria = :D2"),
            {campo(QStringLiteral("CodTabela"))->Value(), true});
    return juntarAlteracoes(m_d.Aux, QLatin1Char('_')) + QStringLiteral("PKey");
}

bool AlterationRun::IndiceExiste(const QString &x)
{
    const QString nome = NomeIndice(x);
    const QString tabela = NomeTabela();
    ReconectarBase();
    // A table that does not exist has no indexes; its list cannot be opened.
    if (!tabelaListada(tabela))
        return false;
    m_d.RxFields.Close();
    m_d.RxFields.SetItemType(db::dtIndices);
    m_d.RxFields.SetTableName(tabela);
    m_d.RxFields.Open();
    return nomeListado(m_d.RxFields, nome);
}

void AlterationRun::ApagarIndice(const QString &x)
{
    ExecutarSql(QStringLiteral("DROP INDEX ") + NomeIndice(x) + QStringLiteral(" ON ") + NomeTabela());
    ReconectarBase();
}

void AlterationRun::ApagarIndiceCampo(const QString &tabela, const QString &coluna)
{
    try {
        const QString nome = IndiceExiste(coluna) ? NomeIndice(coluna) : coluna;
        // Issued whether or not such an index exists.
        ExecutarSql(QStringLiteral("Drop Index ") + nome + QStringLiteral(" On ") + tabela);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        RegistrarErro(QStringLiteral("Erro apagando indice ") + coluna);
    }
}

bool AlterationRun::AcaoCriarIndice(const QString &nome)
{
    if (!CampoExiste(nome))
        RegistrarErro(QStringLiteral("Campo Não existe para criar indice ") + nome);
    const QString indice = NomeIndice(nome);
    const bool chave = campo(QStringLiteral("ChavePrimaria"))->AsBoolean();
    QString colunas = nome;
    if (chave) {
        OrvoSql(&m_d.Aux, QStringLiteral("Select *From Alteracoes Where ChavePrimaria = :d1 And  CodTabela = :D2"),
                {true, campo(QStringLiteral("CodTabela"))->Value()});
        colunas = juntarAlteracoes(m_d.Aux, QLatin1Char(','));
    }
    // An existing index or key is dropped before it is made again.
    if (IndiceExiste(colunas))
        ApagarIndice(colunas);
    try {
        ReconectarBase();
        const QString tabela = NomeTabela();
        QString sql;
        if (chave)
            sql = QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" add CONSTRAINT ") + indice
                + QStringLiteral(" PRIMARY KEY (") + colunas + QLatin1Char(')');
        else if (campo(QStringLiteral("CodAcao"))->AsInteger() == 14)
            sql = QStringLiteral("CREATE unique INDEX ") + indice + QStringLiteral(" ON ") + tabela + QLatin1Char('(')
                + colunas + QLatin1Char(')');
        else
            sql = QStringLiteral("CREATE INDEX ") + indice + QStringLiteral(" ON ") + tabela + QLatin1Char('(')
                + colunas + QLatin1Char(')');
        return ExecutarSql(sql);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        RegistrarErro(QStringLiteral("Erro ao criar indice") + colunas);
        return false;
    }
}

namespace {

// The text before the last "." (empty without one) and after the last "/"
// (the whole text without one).
QString antesDoUltimoPonto(const QString &texto)
{
    const qsizetype ponto = texto.lastIndexOf(QLatin1Char('.'));
    return ponto < 0 ? QString() : texto.left(ponto);
}

QString depoisDaUltimaBarra(const QString &texto)
{
    return texto.mid(texto.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString AlterationRun::NomeIntegridade(const QString &texto)
{
    return NomeTabela() + antesDoUltimoPonto(texto) + depoisDaUltimaBarra(texto);
}

bool AlterationRun::AcaoCriarIntegridade(const QString &texto)
{
    const QString coluna = SepararCampos(texto).New;
    // Each "." decides in turn: the last one gives the referenced table
    // (before it) and column (up to the first "/" after it).
    QString tabelaReferida;
    QString colunaReferida;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i) != QLatin1Char('.'))
            continue;
        tabelaReferida = texto.left(i);
        const qsizetype barra = texto.indexOf(QLatin1Char('/'), i + 1);
        if (barra >= 0)
            colunaReferida = texto.mid(i + 1, barra - i - 1);
    }
    return ExecutarSql(QStringLiteral(" Alter Table ") + NomeTabela() + QStringLiteral(" Add CONSTRAINT ")
                       + NomeIntegridade(texto) + QStringLiteral(" FOREIGN KEY (") + coluna + QLatin1Char(')')
                       + QStringLiteral(" REFERENCES ") + tabelaReferida + QLatin1Char('(') + colunaReferida
                       + QLatin1Char(')'));
}

bool AlterationRun::AcaoApagarIntegridade(const QString &nome)
{
    try {
        return ExecutarSql(QStringLiteral("ALTER TABLE ") + campo(QStringLiteral("TabelaC"))->AsString()
                           + QStringLiteral("  DROP CONSTRAINT ") + nome);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        RegistrarErro(QStringLiteral("Erro apagando Integridade ") + nome);
        return false;
    }
}

} // namespace orvo
