#pragma once

// Databases made the way other programs make them: by the sqlite3 shell,
// with their own declared types (NVARCHAR, NUMERIC(10,2), DATETIME), keys,
// indexes, triggers, views and date-times written with a blank.

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace orvo::test {

// Runs the script in the sqlite3 shell on the file (made when missing).
inline void sqliteShell(const QString &path, const QString &script)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
    ASSERT_TRUE(shell.waitForStarted()) << "the sqlite3 shell is not installed";
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(60000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

} // namespace orvo::test
