#include "DialectDatabase.h"

#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace orvo::test {

void DialectDatabase::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("target.sqlite"));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dialect-test"));
    m_db.setDatabaseName(m_path);
    ASSERT_TRUE(m_db.open()) << m_db.lastError().text().toStdString();
    db::prepareSqliteConnection(m_db);
}

void DialectDatabase::TearDown()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("dialect-test"));
}

void DialectDatabase::exec(const QStringList &statements)
{
    for (const QString &s : statements) {
        try {
            db::executeAccessStatement(m_db, s);
        } catch (const db::EngineError &e) {
            ADD_FAILURE() << s.toStdString() << "\n  refused: " << e.message().toStdString();
        }
    }
}

QString DialectDatabase::refused(const QString &statement)
{
    const QString before = snapshot(m_db);
    QString message;
    try {
        db::executeAccessStatement(m_db, statement);
        ADD_FAILURE() << "accepted: " << statement.toStdString();
    } catch (const db::EngineError &e) {
        message = e.message();
    }
    EXPECT_EQ(snapshot(m_db), before) << statement.toStdString();
    EXPECT_EQ(query(QStringLiteral("PRAGMA foreign_keys")), QStringList{QStringLiteral("1")});
    return message;
}

QStringList DialectDatabase::query(const QString &sql)
{
    QStringList rows;
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return rows;
    }
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

bool DialectDatabase::sqliteAccepts(const QString &sql)
{
    return QSqlQuery(m_db).exec(sql);
}

QString DialectDatabase::snapshot(QSqlDatabase &db)
{
    QString text;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
    QStringList tables;
    while (q.next()) {
        text += QStringLiteral("%1 %2 %3 %4\n")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
        if (q.value(0).toString() == QLatin1String("table"))
            tables << q.value(1).toString();
    }
    for (const QString &table : tables) {
        QSqlQuery rows(db);
        rows.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        while (rows.next()) {
            QStringList values;
            for (int i = 0; i < rows.record().count(); ++i)
                values << (rows.isNull(i) ? QStringLiteral("NULL") : rows.value(i).toString());
            text += table + QLatin1Char(':') + values.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return text;
}

} // namespace orvo::test
