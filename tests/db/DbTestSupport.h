#pragma once

#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "ui/UserInterface.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

namespace orvo::test {

// A fresh folder set and a scripted user interface per test, with helpers to
// make SQLite files and to look into them through a connection of their own.
class DbTest : public ::testing::Test {
protected:
    DbTest();
    ~DbTest() override;

    // Creates an SQLite file in the test folder and runs the statements on it.
    QString makeDatabase(const QString &name, const QStringList &statements);
    // Runs statements on an existing file through a separate connection.
    void run(const QString &file, const QStringList &statements);
    // The first column of the first row of a query on a file (null when none).
    QVariant scalar(const QString &file, const QString &sql);
    // Every row of a query, columns joined by "|".
    QStringList rows(const QString &file, const QString &sql);
    // An alias of the file kind, made in the engine configuration.
    void addAlias(const QString &name, const QString &file);

    TestEnvironment env;
    ScriptedUserInterface ui;

private:
    ScopedUi m_scoped{ui};
};

} // namespace orvo::test
