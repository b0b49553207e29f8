#include "alter/AlterationRun.h"

#include "workspace/TD.h"
#include "ui/Abort.h"
#include "db/OrvoSql.h"

namespace orvo {

// The actions on the columns of an existing table: add (6), drop (7), retype
// (4) and rename (8). A retype or a rename carries the column's values
// through the temporary text column TmpNewField: copy into it, drop the
// column, add it again, copy back, drop TmpNewField.
//
// Two rules keep the values safe where the steps stop halfway:
// - a TmpNewField left over by an interrupted retype or rename may hold the
//   only copy of a column's values: it is never dropped or overwritten while
//   it holds values (the action fails and says so); an empty one is dropped
//   before the action begins;
// - a failure before the column is dropped removes the TmpNewField this
//   action added and makes the column's index again when it had been
//   dropped, so the table is as it was; a failure after it leaves the
//   values in TmpNewField and the error lines say where they are.
// A column flagged as key or indexed gets its key or index only once its
// values are back: a key made on the empty new column would be refused on
// a table with several rows.

bool AlterationRun::AcaoCriarCampo(const QString &nome, bool comIndice)
{
    bool ok = true;
    if (!CampoExiste(nome)) {
        const std::optional<QString> definicao = DefinicaoCampo(campo(QStringLiteral("Indice"))->Value());
        if (!definicao)
            return false;
        ok = ExecutarSql(QStringLiteral("ALTER TABLE ") + NomeTabela() + QStringLiteral(" ADD COLUMN ") + *definicao);
    }
    if (comIndice
        && (campo(QStringLiteral("ChavePrimaria"))->AsBoolean() || campo(QStringLiteral("Indexado"))->AsBoolean()))
        ok = AcaoCriarIndice(nome);
    if (!ok && CampoExiste(nome)) {
        RegistrarErro(QStringLiteral("Campo Existe ") + nome);
        ok = false;
    }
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
        const std::optional<IndiceListado> indice = indiceDoCampo(tabela, nome);
        ApagarIndiceCampo(tabela, nome);
        if (ExecutarSql(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" DROP COLUMN ") + nome))
            return true;
        // The column stays: so does its index.
        if (CampoExiste(nome))
            restaurarIndice(tabela, indice);
        return false;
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
    } catch (const std::exception &) {
        contagem.Close();
        RegistrarErro(QStringLiteral("Erro Executando Consulta ") + sql);
        return std::nullopt;
    }
}

bool AlterationRun::apagarTmpNewField(const QString &tabela)
{
    return ExecutarSql(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" DROP COLUMN ") + TmpNewField);
}

namespace {

QString dadosEmTmpNewField(const QString &campo, const QString &tabela)
{
    return QStringLiteral("Os dados do campo ") + campo + QStringLiteral(" estão no campo ") + TmpNewField
        + QStringLiteral(" da tabela ") + tabela;
}

QString tmpNewFieldOcupado(const QString &tabela)
{
    return QStringLiteral("O campo ") + TmpNewField + QStringLiteral(" da tabela ") + tabela
        + QStringLiteral(" contém dados de uma alteração interrompida e não foi excluído; "
                         "recupere os dados e exclua o campo antes de repetir a alteração");
}

} // namespace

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
        RegistrarErro(tmpNewFieldOcupado(tabela));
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
    if (!CampoExiste(nome)) {
        RegistrarErro(QStringLiteral("Campo Não encontrado") + nome);
        return false;
    }
    // The new definition must be writable before anything is touched.
    if (!DefinicaoCampo(campo(QStringLiteral("Indice"))->Value()) || !liberarTmpNewField(tabela))
        return false;
    if (!ExecutarSql(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD COLUMN ") + TmpNewField
                     + QStringLiteral(" Text(255)"))) {
        RegistrarErro(QStringLiteral("Erro Criando campo temporario"));
        return false;
    }
    if (!ExecutarSql(QStringLiteral("Update ") + tabela + QStringLiteral(" Set ") + TmpNewField + QStringLiteral(" = ")
                     + nome)) {
        RegistrarErro(QStringLiteral("Erro atualizando dados"));
        apagarTmpNewField(tabela);
        return false;
    }
    const std::optional<IndiceListado> indice = indiceDoCampo(tabela, nome);
    ApagarIndiceCampo(tabela, nome);
    if (!AcaoApagarCampo(nome)) {
        RegistrarErro(QStringLiteral("Erro apagando campo ") + nome);
        // The column is still there with its values: its index comes back
        // and the copy goes.
        if (CampoExiste(nome)) {
            restaurarIndice(tabela, indice);
            apagarTmpNewField(tabela);
        }
        return false;
    }
    const bool comIndice =
        campo(QStringLiteral("ChavePrimaria"))->AsBoolean() || campo(QStringLiteral("Indexado"))->AsBoolean();
    if (!AcaoCriarCampo(nome, false)) {
        RegistrarErro(QStringLiteral("Erro criando campo ") + nome);
        RegistrarErro(dadosEmTmpNewField(nome, tabela));
        return false;
    }
    if (!ExecutarSql(QStringLiteral("Update ") + tabela + QStringLiteral(" Set ") + nome + QStringLiteral(" = ")
                     + TmpNewField)) {
        RegistrarErro(QStringLiteral("Erro Atualizando dados"));
        RegistrarErro(dadosEmTmpNewField(nome, tabela));
        return false;
    }
    // The values are back: the key or index, then the copy goes.
    bool ok = true;
    if (comIndice && !AcaoCriarIndice(nome)) {
        RegistrarErro(QStringLiteral("Erro criando campo ") + nome);
        ok = false;
    }
    return apagarTmpNewField(tabela) && ok;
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
    if (!CampoExiste(campos.Old)) {
        RegistrarErro(QStringLiteral("Campo não encontrado ") + campos.Old);
        return false;
    }
    // An empty leftover goes first, as for a retype: left in place, the copy
    // below would succeed even when New exists, and New's own values would
    // be overwritten by Old's.
    if (!DefinicaoCampo(campo(QStringLiteral("Indice"))->Value()) || !liberarTmpNewField(tabela))
        return false;
    bool criouTmp = false;
    if (!CampoExiste(campos.New)) {
        if (!ExecutarSql(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD COLUMN ") + TmpNewField
                         + QStringLiteral(" Text(255)")))
            return false;
        criouTmp = true;
    }
    if (!ExecutarSql(QStringLiteral("Update ") + tabela + QStringLiteral(" Set ") + TmpNewField + QStringLiteral(" = ")
                     + campos.Old)) {
        if (criouTmp)
            apagarTmpNewField(tabela);
        return false;
    }
    if (!AcaoApagarCampo(campos.Old)) {
        // The old column is still there with its values: the copy goes.
        if (CampoExiste(campos.Old))
            apagarTmpNewField(tabela);
        return false;
    }
    const bool comIndice =
        campo(QStringLiteral("ChavePrimaria"))->AsBoolean() || campo(QStringLiteral("Indexado"))->AsBoolean();
    if (!AcaoCriarCampo(campos.New, false)) {
        RegistrarErro(dadosEmTmpNewField(campos.Old, tabela));
        return false;
    }
    if (!ExecutarSql(QStringLiteral("Update ") + tabela + QStringLiteral(" Set ") + campos.New + QStringLiteral(" = ")
                     + TmpNewField)) {
        RegistrarErro(dadosEmTmpNewField(campos.Old, tabela));
        return false;
    }
    bool ok = true;
    if (comIndice && !AcaoCriarIndice(campos.New))
        ok = false;
    if (!apagarTmpNewField(tabela)) {
        RegistrarErro(QStringLiteral("Campo TmpNewField não excluido"));
        return false;
    }
    return ok;
}

} // namespace orvo
