#pragma once

#include "db/DbTestSupport.h"
#include "workspace/TD.h"

#include <QStringList>

#include <memory>

namespace orvo::test {

// A data module in a fresh folder set, with helpers that make catalogue and
// target files, aliases and update scripts.
class WorkspaceTest : public DbTest {
protected:
    WorkspaceTest();
    ~WorkspaceTest() override;

    // A new catalogue in ApDir/Upd_Base/Scripts (relative name), with the
    // statements run on it; returns its path.
    QString makeCatalogue(const QString &name, const QStringList &statements = {});
    // A new target database with its update log, and the alias pointed at it.
    QString makeTarget(const QString &name, const QString &alias);
    // An update script whose [Information] holds the keys given (a null
    // value leaves the key out).
    QString makeScript(const QString &name, const QString &aliasName, const QString &dataBaseUpdate);
    // The usual workspace: catalogue "Orvo.mdb" with the statements, target
    // "empresa.db" on alias "Empresa", script "s.upd"; opened.
    void openWorkspace(const QStringList &catalogueStatements = {});

    // Whether nothing of the workspace is open.
    bool workspaceClosed() const;
    // The values of one field over every row of a dataset, as text.
    static QStringList column(db::TDataSet &dataSet, const QString &field);

    std::unique_ptr<TD> data;
    QString catalogue;
    QString target;
};

} // namespace orvo::test
