#include "workspace/TOrvoTable.h"

#include "db/RecordHelpers.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"

namespace orvo {

TOrvoTable::TOrvoTable(QObject *parent) : db::TTable(parent)
{
    m_editAfterInsert = true;
}

TOrvoTable::~TOrvoTable() = default;

void TOrvoTable::DoBeforeEdit()
{
    db::TTable::DoBeforeEdit();
    if (m_editAfterInsert || State() == db::dsInsert)
        return;
    // A posted row is never edited: the person may delete it instead, and
    // either way the edit does not start.
    if (AskConfirm({QStringLiteral("Não é possível editar este item você deve primeiro exclui-lo"),
                    QStringLiteral("\r"), QStringLiteral("Deseja exclui-lo agora ???")}))
        Delete();
    Abort();
}

void TOrvoTable::DoOnNewRecord()
{
    db::TTable::DoOnNewRecord();
    if (m_codField.isEmpty())
        return;
    if (!m_codFieldDataSet)
        Fail(QStringLiteral("Não foi definido FCodFieldDataSet"));
    QVariant code;
    NextValue(m_codFieldDataSet, TableName(), m_codField, code, QString());
    FieldByName(m_codField)->SetValue(code);
}

} // namespace orvo
