/*
 * Builds the files a workspace test needs and opens them. These are a catalogue database under
 * Upd_Base/Scripts, a target database registered under an alias, and an .upd script naming both,
 * which openWorkspace hands to the fixture's TD. run and rows reach any database file directly
 * through a short-lived SQLite connection. workspaceClosed and column read back the TD's state.
 */
#include "WorkspaceFixture.h"

#include "lib/db/CatalogueDatabase.h"
#include "lib/db/OrvoAliasEditor.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace orvo::test {

namespace {

// The connection uses one fixed name, so calls must not nest. The handle lives in the inner block
// so that it is gone when removeDatabase runs, as Qt requires.
template <typename Work>
void withFile(const QString &file, Work work)
{
    const QString name = QStringLiteral("workspace-test-raw");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

WorkspaceTest::WorkspaceTest() : data(std::make_unique<TD>()) {}

WorkspaceTest::~WorkspaceTest()
{
    // Reset in the destructor body, the TD goes before any other member of the fixture is
    // destroyed.
    data.reset();
}

QString WorkspaceTest::makeCatalogue(const QString &name, const QStringList &statements)
{
    const QString file = env.apDir() + QStringLiteral("/Upd_Base/Scripts/") + name;
    db::createCatalogueDatabase(file);
    run(file, statements);
    return file;
}

QString WorkspaceTest::makeTarget(const QString &name, const QString &alias)
{
    const QString file = env.path(name);
    db::createTargetDatabase(file);
    SetAliasPath(alias, file, MsAccess);
    return file;
}

// A null argument leaves its key out, while an empty one writes the key with no value. For
// example, makeScript("s.upd", "Empresa", "Orvo.mdb") writes AliasName=Empresa and
// DataBaseUpdate=Orvo.mdb after the two fixed lines.
QString WorkspaceTest::makeScript(const QString &name, const QString &aliasName, const QString &dataBaseUpdate)
{
    QByteArray text = "[Information]\r\nCompatedFileName=Pacote\r\n";
    if (!aliasName.isNull())
        text += "AliasName=" + aliasName.toUtf8() + "\r\n";
    if (!dataBaseUpdate.isNull())
        text += "DataBaseUpdate=" + dataBaseUpdate.toUtf8() + "\r\n";
    return env.writeFile(name, text);
}

// The catalogue and the aliased target must exist before OpenWorkspace reads the script that names
// them.
void WorkspaceTest::openWorkspace(const QStringList &catalogueStatements)
{
    catalogue = makeCatalogue(QStringLiteral("Orvo.mdb"), catalogueStatements);
    target = makeTarget(QStringLiteral("empresa.db"), QStringLiteral("Empresa"));
    data->OpenWorkspace(makeScript(QStringLiteral("s.upd"), QStringLiteral("Empresa"), QStringLiteral("Orvo.mdb")));
}

void WorkspaceTest::run(const QString &file, const QStringList &statements)
{
    withFile(file, [&](QSqlDatabase &db) {
        for (const QString &statement : statements)
            EXPECT_TRUE(QSqlQuery(db).exec(statement)) << statement.toStdString();
    });
}

// Each row becomes its values joined by '|': a row holding 1 and "a" reads "1|a".
QStringList WorkspaceTest::rows(const QString &file, const QString &sql)
{
    QStringList result;
    withFile(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            result << values.join(QLatin1Char('|'));
        }
    });
    return result;
}

// Closed means neither connection is connected and none of the thirteen datasets listed is active.
bool WorkspaceTest::workspaceClosed() const
{
    const TD &d = *data;
    if (d.Orvo_DataBase_Update.Connected() || d.BaseAlteracoes.Connected())
        return false;
    for (const db::TDataSet *dataSet : std::initializer_list<const db::TDataSet *>{
             &d.Tabelas, &d.Alteracoes, &d.Acoes, &d.TipoDados, &d.Aux, &d.AuxTabelas, &d.Aux1, &d.RxTabelas,
             &d.RxFields, &d.RxField2, &d.ExecAlteracao, &d.AuxAlteracao, &d.OrvoDataBaseUpdate})
        if (dataSet->Active())
            return false;
    return true;
}

// Walks from First to Eof, so the dataset's cursor is left at its end.
QStringList WorkspaceTest::column(db::TDataSet &dataSet, const QString &field)
{
    QStringList values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values << dataSet.FieldByName(field)->AsString();
    return values;
}

} // namespace orvo::test
