#include "alter/AlterationRun.h"

#include "db/FieldTypes.h"
#include "db/OrvoSql.h"
#include "ui/Abort.h"
#include "workspace/TD.h"

#include <sqlite3.h>

namespace orvo {

// The actions on the columns of an existing table: add (6), drop (7), retype
// (4) and rename (8). A retype or a rename carries the column's values
// through the temporary text column TmpNewField: copy into it, drop the
// column, add it again, copy back, drop TmpNewField.
//
// The run makes each alteration one transaction of the target: when a step
// fails, the whole alteration is undone and the table is as it was, with no
// TmpNewField left. What is sure to fail is refused before anything is
// changed: a column TmpNewField as the subject or the new name, a new name
// that is no name, a Not Null definition over a column holding Nulls, a
// definition whose type is unknown. A TmpNewField left over by an
// interrupted alteration of an earlier version may hold the only copy of a
// column's values: it is never dropped or overwritten while it holds values;
// an empty one is dropped first. A column flagged as key or indexed gets its
// key or index only once its values are back: a key made on the empty new
// column would be refused on a table with several rows.

namespace {

bool ehTmpNewField(const QString &nome)
{
    return nome.trimmed().compare(TmpNewField, Qt::CaseInsensitive) == 0;
}

// A name the statements can carry as it is: a letter or "_" first, then
// letters, digits or "_", and no word of SQL.
QString motivoDeNomeInvalido(const QString &nome)
{
    if (nome.isEmpty())
        return QStringLiteral("está vazio");
    if (!nome.at(0).isLetter() && nome.at(0) != QLatin1Char('_'))
        return QStringLiteral("deve começar por uma letra");
    for (QChar c : nome)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return QStringLiteral("tem o caractere \"%1\", que não é letra, algarismo nem \"_\"").arg(c);
    const QByteArray palavra = nome.toUtf8();
    if (sqlite3_keyword_check(palavra.constData(), int(palavra.size())))
        return QStringLiteral("é uma palavra reservada do SQL");
    return QString();
}

} // namespace

bool AlterationRun::refusaTmpNewField(const QString &nome)
{
    if (!ehTmpNewField(nome))
        return false;
    RegistrarErro(QStringLiteral("O campo ") + TmpNewField
                  + QStringLiteral(" é usado pela atualização para guardar os valores de um campo durante a "
                                   "alteração; ele não pode ser alterado, nem ser o novo nome de um campo"));
    return true;
}

std::optional<QString> AlterationRun::tipoDoCampo(const QString &nome)
{
    if (!CampoExiste(nome))
        return std::nullopt;
    // CampoExiste stands on the column's row of the list.
    return m_d.RxFields.FieldByName(QStringLiteral("TYPE"))->AsString();
}

bool AlterationRun::tipoConfere(const QString &nome, const QString &tipoEncontrado)
{
    const std::optional<Definicao> d = definicao(campo(QStringLiteral("Indice"))->Value());
    if (!d)
        return false;
    const db::DeclaredType pedido = db::fieldTypeOfDeclared(d->tipo);
    const db::DeclaredType achado = db::fieldTypeOfDeclared(tipoEncontrado);
    if (pedido.type != db::ftUnknown && pedido.type == achado.type
        && (pedido.type != db::ftString || pedido.size == achado.size))
        return true;
    RegistrarErro(QStringLiteral("Campo %1 já existe na tabela %2 com o tipo %3; o catálogo pede %4")
                      .arg(nome, NomeTabela(), tipoEncontrado.isEmpty() ? QStringLiteral("(sem tipo)") : tipoEncontrado,
                           d->tipo));
    return false;
}

bool AlterationRun::AcaoCriarCampo(const QString &nome, bool comIndice)
{
    bool ok = true;
    const std::optional<QString> existente = tipoDoCampo(nome);
    if (!existente) {
        const std::optional<QString> definicao = DefinicaoCampo(campo(QStringLiteral("Indice"))->Value());
        if (!definicao)
            return false;
        ok = ExecutarSql(QStringLiteral("ALTER TABLE ") + NomeTabela() + QStringLiteral(" ADD COLUMN ") + *definicao);
    } else if (!tipoConfere(nome, *existente)) {
        // There already, but not as the catalogue has it: not in effect.
        return false;
    }
    if (comIndice
        && (campo(QStringLiteral("ChavePrimaria"))->AsBoolean() || campo(QStringLiteral("Indexado"))->AsBoolean()))
        ok = AcaoCriarIndice(nome);
    // The column stays after the alteration's undoing only when it was
    // there before.
    if (!ok && existente)
        RegistrarErro(QStringLiteral("Campo Existe ") + nome);
    return ok;
}

bool AlterationRun::AcaoApagarCampo(const QString &nome)
{
    const QString tabela = NomeTabela();
    if (!TabelaExiste(tabela)) {
        RegistrarErro(QStringLiteral("Tabela Não Encontrada ") + tabela);
        return false;
    }
    if (CampoExiste(nome)) {
        ApagarIndiceCampo(tabela, nome);
        return ExecutarSql(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" DROP COLUMN ") + nome);
    }
    RegistrarErro(QStringLiteral("Campo Não encontrado \"") + nome + QStringLiteral("\" na tabela ") + tabela);
    return false;
}

std::optional<bool> AlterationRun::tmpNewFieldTemDados(const QString &tabela)
{
    db::TQuery &contagem = m_d.ExecAlteracao;
    const QString sql = QStringLiteral("Select Count(*) As Quantos From ") + tabela + QStringLiteral(" Where ")
        + TmpNewField + QStringLiteral(" Is Not Null");
    // A statement on the target like the others: its failure is the row's,
    // not the run's.
    try {
        OrvoSql(&contagem, sql);
        const bool temDados = contagem.FieldByName(QStringLiteral("Quantos"))->AsInteger() > 0;
        contagem.Close();
        return temDados;
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        contagem.Close();
        RegistrarErro(QStringLiteral("Erro Executando Consulta ") + sql);
        registrarMotivo(e);
        return std::nullopt;
    }
}

bool AlterationRun::semNulos(const QString &tabela, const QString &coluna)
{
    db::TQuery &contagem = m_d.ExecAlteracao;
    const QString sql = QStringLiteral("Select Count(*) As Quantos From ") + tabela + QStringLiteral(" Where ") + coluna
        + QStringLiteral(" Is Null");
    int nulos = 0;
    try {
        OrvoSql(&contagem, sql);
        nulos = contagem.FieldByName(QStringLiteral("Quantos"))->AsInteger();
        contagem.Close();
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        contagem.Close();
        RegistrarErro(QStringLiteral("Erro Executando Consulta ") + sql);
        registrarMotivo(e);
        return false;
    }
    if (nulos == 0)
        return true;
    RegistrarErro(QStringLiteral("O campo %1 da tabela %2 tem %3 registro(s) sem valor e não pode passar a Not Null; "
                                 "nada foi alterado")
                      .arg(coluna, tabela)
                      .arg(nulos));
    return false;
}

bool AlterationRun::apagarTmpNewField(const QString &tabela)
{
    return ExecutarSql(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" DROP COLUMN ") + TmpNewField);
}

// A TmpNewField left by an interrupted alteration: while it holds values it
// stays and the alteration is refused; an empty one is dropped.
bool AlterationRun::liberarTmpNewField(const QString &tabela)
{
    if (!CampoExiste(TmpNewField))
        return true;
    const std::optional<bool> temDados = tmpNewFieldTemDados(tabela);
    if (!temDados)
        return false;
    if (*temDados) {
        RegistrarErro(QStringLiteral("O campo ") + TmpNewField + QStringLiteral(" da tabela ") + tabela
                      + QStringLiteral(" contém dados de uma alteração interrompida e não foi excluído; "
                                       "recupere os dados e exclua o campo antes de repetir a alteração"));
        return false;
    }
    if (!AcaoApagarCampo(TmpNewField)) {
        RegistrarErro(QStringLiteral("Erro Apagando campo temporario"));
        return false;
    }
    return true;
}

bool AlterationRun::AcaoAlterarTipo(const QString &nome)
{
    const QString tabela = NomeTabela();
    ReconectarBase();
    if (refusaTmpNewField(nome))
        return false;
    if (!CampoExiste(nome)) {
        RegistrarErro(QStringLiteral("Campo Não encontrado") + nome);
        return false;
    }
    // The new definition must be writable, and hold the values, before
    // anything is touched.
    const std::optional<Definicao> nova = definicao(campo(QStringLiteral("Indice"))->Value());
    if (!nova || (nova->notNull && !semNulos(tabela, nome)) || !liberarTmpNewField(tabela))
        return false;
    if (!ExecutarSql(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD COLUMN ") + TmpNewField
                     + QStringLiteral(" Text(255)"))) {
        RegistrarErro(QStringLiteral("Erro Criando campo temporario"));
        return false;
    }
    if (!ExecutarSql(QStringLiteral("Update ") + tabela + QStringLiteral(" Set ") + TmpNewField + QStringLiteral(" = ")
                     + nome)) {
        RegistrarErro(QStringLiteral("Erro atualizando dados"));
        return false;
    }
    ApagarIndiceCampo(tabela, nome);
    if (!AcaoApagarCampo(nome)) {
        RegistrarErro(QStringLiteral("Erro apagando campo ") + nome);
        return false;
    }
    if (!AcaoCriarCampo(nome, false)) {
        RegistrarErro(QStringLiteral("Erro criando campo ") + nome);
        return false;
    }
    if (!ExecutarSql(QStringLiteral("Update ") + tabela + QStringLiteral(" Set ") + nome + QStringLiteral(" = ")
                     + TmpNewField)) {
        RegistrarErro(QStringLiteral("Erro Atualizando dados"));
        return false;
    }
    // The values are back: the key or index, then the copy goes.
    const bool comIndice =
        campo(QStringLiteral("ChavePrimaria"))->AsBoolean() || campo(QStringLiteral("Indexado"))->AsBoolean();
    if (comIndice && !AcaoCriarIndice(nome)) {
        RegistrarErro(QStringLiteral("Erro criando campo ") + nome);
        return false;
    }
    return apagarTmpNewField(tabela);
}

bool AlterationRun::AcaoRenomearCampo(const QString &texto)
{
    const Campos campos = SepararCampos(texto);
    const QString tabela = NomeTabela();
    if (campos.New.isEmpty()) {
        RegistrarErro(QStringLiteral("Não foi determinado o antigo e o novo campo em \"") + texto
                      + QStringLiteral("\"; deve ser usado \"AntigoCampo/NovoCampo\""));
        return false;
    }
    if (refusaTmpNewField(campos.Old) || refusaTmpNewField(campos.New))
        return false;
    if (!CampoExiste(campos.Old)) {
        RegistrarErro(QStringLiteral("Campo não encontrado ") + campos.Old);
        return false;
    }
    if (const QString motivo = motivoDeNomeInvalido(campos.New); !motivo.isEmpty()) {
        RegistrarErro(QStringLiteral("O novo nome \"%1\" não serve para um campo: %2; nada foi alterado")
                          .arg(campos.New, motivo));
        return false;
    }
    // An empty leftover goes first, as for a retype: left in place, the copy
    // below would succeed even when New exists, and New's own values would
    // be overwritten by Old's.
    const std::optional<Definicao> nova = definicao(campo(QStringLiteral("Indice"))->Value());
    if (!nova || (nova->notNull && !semNulos(tabela, campos.Old)) || !liberarTmpNewField(tabela))
        return false;
    if (!CampoExiste(campos.New)
        && !ExecutarSql(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD COLUMN ") + TmpNewField
                        + QStringLiteral(" Text(255)")))
        return false;
    if (!ExecutarSql(QStringLiteral("Update ") + tabela + QStringLiteral(" Set ") + TmpNewField + QStringLiteral(" = ")
                     + campos.Old))
        return false;
    if (!AcaoApagarCampo(campos.Old) || !AcaoCriarCampo(campos.New, false))
        return false;
    if (!ExecutarSql(QStringLiteral("Update ") + tabela + QStringLiteral(" Set ") + campos.New + QStringLiteral(" = ")
                     + TmpNewField))
        return false;
    const bool comIndice =
        campo(QStringLiteral("ChavePrimaria"))->AsBoolean() || campo(QStringLiteral("Indexado"))->AsBoolean();
    if (comIndice && !AcaoCriarIndice(campos.New))
        return false;
    if (!apagarTmpNewField(tabela)) {
        RegistrarErro(QStringLiteral("Campo TmpNewField não excluido"));
        return false;
    }
    return true;
}

} // namespace orvo
