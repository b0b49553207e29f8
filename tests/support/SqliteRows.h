#pragma once

// The rows a query returns from an SQLite file, read with nothing of the
// program in between: each row's values joined with "|".

#include "dialect/SqliteFile.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

namespace orvo::test {

inline QStringList sqliteRows(const QString &path, const QString &sql)
{
    QStringList result;
    db::SqliteFile file(path, db::SqliteFile::ReadOnly);
    QSqlQuery q(file.db());
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

} // namespace orvo::test
