/*
 * Finds the test PostgreSQL cluster by its socket folder, says whether tests can run on it, and
 * makes a new database for each call. A readable "absent" file means skip; a missing socket means
 * failure.
 */
#include "TestServer.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace orvo::test {

QString testServerFolder()
{
    return QStringLiteral(ORVO_TEST_PG_DIR);
}

QString testServerAbsence()
{
    const QString folder = testServerFolder();
    QFile absent(folder + QStringLiteral("/absent"));
    // The marker is read before the socket check, so an installed but silent server fails instead
    // of skipping.
    if (absent.open(QIODevice::ReadOnly))
        return QStringLiteral("skip:") + QString::fromUtf8(absent.readAll()).trimmed();
    if (!QFileInfo::exists(folder + QStringLiteral("/.s.PGSQL.5432")))
        return QStringLiteral("the test server is not running at %1 (ctest starts it; by hand: "
                              "tests/server/pg-test-cluster.sh start %1)")
            .arg(folder);
    return QString();
}

QString newServerDatabase()
{
    // Sixteen hex characters of a random UUID after "t_" give a fresh name that CREATE DATABASE
    // accepts unquoted.
    const QString name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("test-server-admin"));
        admin.setConnectOptions(QStringLiteral("host=%1 user=postgres dbname=postgres").arg(testServerFolder()));
        EXPECT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE DATABASE %1").arg(name))) << q.lastError().text().toStdString();
        q.finish();
        admin.close();
    }
    // Called only after admin and q have gone out of scope, so no handle still uses the named
    // connection.
    QSqlDatabase::removeDatabase(QStringLiteral("test-server-admin"));
    return QStringLiteral("postgresql://postgres@/%1?host=%2").arg(name, testServerFolder());
}

} // namespace orvo::test
