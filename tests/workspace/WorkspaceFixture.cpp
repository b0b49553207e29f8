#include "WorkspaceFixture.h"

#include "db/CatalogueDatabase.h"

namespace orvo::test {

// Each test gets its own data module.
WorkspaceTest::WorkspaceTest() : data(std::make_unique<TD>())
{
}

WorkspaceTest::~WorkspaceTest()
{
    // The data module is released in the destructor body, before the base fixture's destructor
    // runs.
    data.reset();
}

// Builds catalogue files, target databases with aliases, and update scripts inside the test
// environment. `openWorkspace` chains all three and opens the result in `data`. `workspaceClosed`
// reports false if either connection is still connected or any of the 13 listed datasets is still
// active. `column` reads one field over every row of a dataset.
QString WorkspaceTest::makeCatalogue(const QString &name, const QStringList &statements)
{
    // The name may contain a subfolder; for example "Base/Orvo.mdb" places the catalogue one level
    // below Scripts.
    const QString file = env.apDir() + QStringLiteral("/Upd_Base/Scripts/") + name;
    db::createCatalogueDatabase(file);
    run(file, statements);
    return file;
}

QString WorkspaceTest::makeTarget(const QString &name, const QString &alias)
{
    const QString file = env.path(name);
    db::createTargetDatabase(file);
    addAlias(alias, file);
    return file;
}

QString WorkspaceTest::makeScript(const QString &name, const QString &aliasName, const QString &dataBaseUpdate)
{
    QByteArray text = "[Information]\r\nCompatedFileName=Pacote\r\n";
    // `isNull` tells `QString()` apart from an empty string. A null value leaves the key out,
    // while "" writes "AliasName=\r\n" with nothing after the sign.
    if (!aliasName.isNull())
        text += "AliasName=" + aliasName.toUtf8() + "\r\n";
    if (!dataBaseUpdate.isNull())
        text += "DataBaseUpdate=" + dataBaseUpdate.toUtf8() + "\r\n";
    return env.writeFile(name, text);
}

void WorkspaceTest::openWorkspace(const QStringList &catalogueStatements)
{
    catalogue = makeCatalogue(QStringLiteral("Orvo.mdb"), catalogueStatements);
    target = makeTarget(QStringLiteral("empresa.db"), QStringLiteral("Empresa"));
    data->OpenWorkspace(makeScript(QStringLiteral("s.upd"), QStringLiteral("Empresa"), QStringLiteral("Orvo.mdb")));
}

bool WorkspaceTest::workspaceClosed() const
{
    const TD &d = *data;
    // One open connection is enough for the answer false, without checking the datasets.
    if (d.Orvo_DataBase_Update.Connected() || d.BaseAlteracoes.Connected())
        return false;
    for (const db::TDataSet *dataSet : std::initializer_list<const db::TDataSet *>{
             &d.Tabelas, &d.Alteracoes, &d.Acoes, &d.TipoDados, &d.Aux, &d.AuxTabelas, &d.Aux1, &d.RxTabelas,
             &d.RxFields, &d.RxField2, &d.ExecAlteracao, &d.AuxAlteracao, &d.OrvoDataBaseUpdate})
        if (dataSet->Active())
            return false;
    return true;
}

QStringList WorkspaceTest::column(db::TDataSet &dataSet, const QString &field)
{
    QStringList values;
    // The walk starts at the first row and leaves the cursor at Eof.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values << dataSet.FieldByName(field)->AsString();
    return values;
}

} // namespace orvo::test
