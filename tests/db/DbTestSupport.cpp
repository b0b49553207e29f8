/*
 * Helpers for database tests that reach SQLite files outside the engine under test. Each helper
 * opens its own short-lived QSQLITE connection on the file, does its work and then removes that
 * connection, so no helper holds a connection between calls. makeDatabase builds a file through
 * run, while scalar and rows read results back. addAlias registers a file in the default session's
 * persistent configuration. The destructor deactivates the default session so that its datasets
 * and kept connections end with the test.
 */
#include "DbTestSupport.h"

#include "db/Session.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace orvo::test {

namespace {

// The static counter gives each call its own connection name, so the third call uses "test-raw-3"
// and a name never clashes with one still registered. The inner block destroys db before
// removeDatabase runs, because Qt warns and cuts off queries when a QSqlDatabase for that name
// still exists.
template <typename Work>
void withFile(const QString &file, Work work)
{
    static int counter = 0;
    const QString name = QStringLiteral("test-raw-%1").arg(++counter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // A failed open counts only as a non-fatal failure. The work still runs, so the query
        // errors that follow are reported as well.
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

DbTest::DbTest() = default;

DbTest::~DbTest()
{
    // Nothing of one test may reach the next one through the default session.
    db::Session().SetActive(false);
}

QString DbTest::makeDatabase(const QString &name, const QStringList &statements)
{
    // env.path places the file in the test folder. The SQLite open inside run creates the file
    // when it does not exist yet.
    const QString file = env.path(name);
    run(file, statements);
    return file;
}

void DbTest::run(const QString &file, const QStringList &statements)
{
    withFile(file, [&](QSqlDatabase &db) {
        // Each statement gets its own QSqlQuery. A failure is reported with the statement text and
        // the driver message, and the later statements still run.
        for (const QString &statement : statements) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
        }
    });
}

QVariant DbTest::scalar(const QString &file, const QString &sql)
{
    QVariant result;
    withFile(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        // When the query returns no row, result stays an invalid QVariant.
        if (q.next())
            result = q.value(0);
    });
    return result;
}

QStringList DbTest::rows(const QString &file, const QString &sql)
{
    QStringList result;
    withFile(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next()) {
            QStringList columns;
            // Each row becomes one string with its columns joined by "|", so the row (7,
            // 'Clientes') reads "7|Clientes". Values go through toString, so a NULL reads as an
            // empty text.
            for (int i = 0; i < q.record().count(); ++i)
                columns << q.value(i).toString();
            result << columns.join(QLatin1Char('|'));
        }
    });
    return result;
}

void DbTest::addAlias(const QString &name, const QString &file)
{
    db::TSession &s = db::Session();
    // The current mode is saved and restored. The alias is then written to the persistent
    // configuration without changing the mode a test has set.
    const db::TConfigMode mode = s.ConfigMode();
    s.SetConfigMode(db::cfmPersistent);
    s.AddAlias(name, QStringLiteral("MSACCESS"), {QStringLiteral("DATABASE NAME=") + file});
    s.SetConfigMode(mode);
}

} // namespace orvo::test
