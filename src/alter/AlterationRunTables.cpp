#include "alter/AlterationRun.h"

#include "db/OrvoSql.h"
#include "db/RecordHelpers.h"
#include "ui/Abort.h"
#include "workspace/TD.h"

namespace orvo {

// The actions on whole tables and free SQL: create a table with its columns
// (1), drop a table (2), run the row's script (5), insert rows (12).

bool AlterationRun::AcaoCriarTabela()
{
    editarAtual();
    campo(QStringLiteral("Erro"))->Clear();
    const QString tabela = campo(QStringLiteral("Alteracao"))->AsString();
    if (TabelaExiste(tabela)) {
        // Replaces the field; the run posts the row.
        campo(QStringLiteral("Erro"))->SetAsString(QStringLiteral("Tabela Existente ") + tabela);
        return false;
    }
    // A column whose type is unknown: its error is recorded, the table is
    // not created and no column reads as done.
    const std::optional<ListaDeCampos> lista = ListaCampos();
    if (!lista)
        return false;
    const bool criada = ExecutarSql(QStringLiteral("Create Table ") + tabela + QLatin1Char(' ') + lista->texto);

    // The plain columns went into the table: once the table is there for
    // good (the alteration committed), their own rows read as done and the
    // run passes over them. Key and indexed columns stay pending, so that
    // their add-column action creates their key or index. Nothing is marked
    // when the table was not created (its columns are not there).
    if (criada)
        m_colunasCriadas = *lista;
    return criada;
}

std::optional<AlterationRun::ListaDeCampos> AlterationRun::ListaCampos()
{
    db::TQuery &colunas = m_d.Aux;
    OrvoSql(&colunas,
            QStringLiteral("Select *From Alteracoes Where CodTabela = :d1 And Data >= :d2  And CodAcao = :D3 "),
            {campo(QStringLiteral("CodTabela"))->Value(), m_startDate, 6});
    // The definitions read other rows through Aux1: collect the rows first.
    QVariantList indices;
    ListaDeCampos lista;
    for (colunas.First(); !colunas.Eof(); colunas.Next()) {
        indices << colunas.FieldByName(QStringLiteral("Indice"))->Value();
        if (!colunas.FieldByName(QStringLiteral("ChavePrimaria"))->AsBoolean()
            && !colunas.FieldByName(QStringLiteral("Indexado"))->AsBoolean()) {
            lista.simples << indices.last();
            lista.nomesSimples << colunas.FieldByName(QStringLiteral("Alteracao"))->AsString();
        }
    }

    QString texto;
    for (const QVariant &indice : indices) {
        const std::optional<QString> definicao = DefinicaoCampo(indice);
        if (!definicao)
            return std::nullopt;
        lista.indices << indice;
        texto += *definicao + QLatin1Char(',') + QLatin1Char('\r');
    }
    texto.chop(2);
    lista.texto = QLatin1Char('(') + texto + QLatin1Char(')');
    return lista;
}

bool AlterationRun::AcaoApagarTabela(const QString &nome)
{
    if (TabelaExiste(nome))
        return ExecutarSql(QStringLiteral("Drop Table ") + nome);
    RegistrarErro(QStringLiteral("Tabela Não Existe ") + nome);
    return false;
}

bool AlterationRun::AcaoExecutarScript()
{
    return ExecutarSql(campo(QStringLiteral("SqlScript"))->AsString());
}

bool AlterationRun::AcaoInserirDados(db::TQuery &query, const QString &tabela, const QString &script)
{
    QString colunas;
    bool colunasLidas = false;
    qsizetype abre = -1;
    qsizetype fecha = -1;
    // The row is done only when every insert went in; each refused one has
    // its error lines and the walk goes on (the run then undoes them all).
    bool todos = true;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!colunasLidas && c == QLatin1Char(')')) {
            colunas = script.left(i + 1);
            colunasLidas = true;
        }
        if (c == QLatin1Char('['))
            abre = i;
        else if (c == QLatin1Char(']'))
            fecha = i;
        if (abre < 0 || fecha < 0)
            continue;
        const QString valores = fecha > abre ? script.mid(abre + 1, fecha - abre - 1) : QString();
        abre = fecha = -1;
        const QString resto =
            tabela + QLatin1Char(' ') + colunas + QStringLiteral(" Values (") + valores + QStringLiteral(")  ");
        try {
            OrvoSql(&query, QStringLiteral("Insert Into ") + resto);
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &e) {
            RegistrarErro(QStringLiteral("Erro inserindo dados Insert Into ") + resto);
            registrarMotivo(e);
            todos = false;
        }
    }
    return todos;
}

} // namespace orvo
