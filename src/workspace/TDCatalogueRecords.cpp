#include "workspace/TD.h"

#include "db/RecordHelpers.h"
#include "ui/CommonDialogs.h"

#include <QDate>
#include <QDateTime>

namespace orvo {

// The hooks of the alteration rows (the dataset Alteracoes): the defaults of a
// new alteration, the name of its table, and the checks before it is stored.
//
// Names and types are looked up by code in AuxTabelas and TipoDados. A code
// that those tables do not hold finds nothing: the row then shows no table
// name and its size is not checked, rather than taking the name or the size
// rule of whatever row the lookup table stood on.

void TD::AlteracoesNewRecord(db::TDataSet &DataSet)
{
    DataSet.FieldByName(QStringLiteral("Data"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // No current table (none open, or none yet): the alteration has none.
    if (Tabelas.Active())
        DataSet.FieldByName(QStringLiteral("CodTabela"))
            ->SetValue(Tabelas.FieldByName(QStringLiteral("CodTabela"))->Value());
    DataSet.FieldByName(QStringLiteral("CodTipoDados"))->SetAsInteger(2);
    DataSet.FieldByName(QStringLiteral("Prioridade"))->SetAsInteger(100);
    DataSet.FieldByName(QStringLiteral("CodAcao"))->SetAsInteger(6);
    // Numbered over the whole catalogue, not the current table only.
    QVariant indice;
    NextValue(&Aux, QStringLiteral("Alteracoes"), QStringLiteral("Indice"), indice, QString());
    DataSet.FieldByName(QStringLiteral("Indice"))->SetValue(indice);
}

void TD::AlteracoesCalcFields(db::TDataSet &DataSet)
{
    const QVariant table = DataSet.FieldByName(QStringLiteral("CodTabela"))->Value();
    QVariant name;
    if (!table.isNull() && LocateRecord(&AuxTabelas, QStringLiteral("CodTabela"), {table}))
        name = AuxTabelas.FieldByName(QStringLiteral("Tabela"))->Value();
    DataSet.FieldByName(QStringLiteral("TabelaC"))->SetValue(name);
}

void TD::AlteracoesBeforePost(db::TDataSet &DataSet)
{
    if (DataSet.State() == db::dsInsert) {
        const QVariant type = DataSet.FieldByName(QStringLiteral("CodTipoDados"))->Value();
        const bool typeFound = !type.isNull() && LocateRecord(&TipoDados, QStringLiteral("CodTipoDados"), {type});
        // An empty size reads as 0.
        if (typeFound && TipoDados.FieldByName(QStringLiteral("UsesTamanho"))->AsBoolean()
            && DataSet.FieldByName(QStringLiteral("Tamanho"))->AsInteger() < 1)
            Fail(QStringLiteral("Não é possível continuar não foi definido o tamanho do Campo"));
        if (DataSet.FieldByName(QStringLiteral("ChavePrimaria"))->AsBoolean())
            DataSet.FieldByName(QStringLiteral("Requerido"))->SetAsBoolean(true);
    }
    // A rename names the old and the new column.
    if (DataSet.FieldByName(QStringLiteral("CodAcao"))->AsInteger() == 8
        && !DataSet.FieldByName(QStringLiteral("Alteracao"))->AsString().contains(QLatin1Char('/')))
        Fail(QStringLiteral("Não foi determinado o antigo e o novo campo") + QLatin1Char('\r')
             + QStringLiteral("Deve ser usado  ") + QStringLiteral("\"AntigoCampo/NovoCampo\""));
}

} // namespace orvo
