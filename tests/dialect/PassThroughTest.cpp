#include "DialectDatabase.h"

#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"

#include <QSqlQuery>

using namespace orvo::db;

namespace {

class PassThrough : public orvo::test::DialectDatabase {
protected:
    void SetUp() override
    {
        DialectDatabase::SetUp();
        exec({QStringLiteral(
                  "Create Table Alteracoes (Indice  Long,\rAlteracao  Text(40),\rAlterado  YesNo,\rData  DateTime)"),
              QStringLiteral("Insert Into Alteracoes Values (1, 'Nome', False, '2024-01-31T10:00:00')"),
              QStringLiteral("Insert Into Alteracoes Values (2, 'Cod_Filial', False, '2024-02-01T00:00:00')"),
              QStringLiteral("Insert Into Alteracoes Values (3, 'CodCliente', False, '2024-02-02T00:00:00')")});
    }

    QStringList select(const QString &accessText)
    {
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(translateAccessQuery(accessText))) << accessText.toStdString();
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }
};

TEST_F(PassThrough, AccessLiteralsAndWildcardsWork)
{
    exec(QStringLiteral("Update Alteracoes Set Alterado = True Where Indice  In (1,3)"));
    EXPECT_EQ(select(QStringLiteral("Select Indice From Alteracoes Where Alterado = True")), (QStringList{"1", "3"}));
    EXPECT_EQ(select(QStringLiteral("Select Indice From Alteracoes Where Alterado = False")), QStringList{"2"});
    EXPECT_EQ(select(QStringLiteral("Select Indice From Alteracoes Where Alteracao Like '*cod*'")),
              (QStringList{"2", "3"}));
    EXPECT_EQ(select(QStringLiteral("Select Indice From Alteracoes Where Alteracao Like 'N?me'")), QStringList{"1"});
    EXPECT_EQ(select(QStringLiteral("Select Indice From Alteracoes Where Alteracao Like 'Cod_*'")), QStringList{"2"});
    EXPECT_EQ(select(QStringLiteral("Select Indice From Alteracoes Where Alteracao Not Like 'Cod*'")),
              QStringList{"1"});
    EXPECT_EQ(select(QStringLiteral("Select Indice From Alteracoes Where Data >= #2/1/2024#")),
              (QStringList{"2", "3"}));
    exec(QStringLiteral("Update Alteracoes Set Data = #3/1/2024 8:30 PM# Where Indice = 1"));
    EXPECT_EQ(select(QStringLiteral("Select Data From Alteracoes Where Indice = 1")),
              QStringList{"2024-03-01 20:30:00"});
}

TEST_F(PassThrough, ParametersKeepTheirPlaces)
{
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.prepare(translateAccessQuery(
        QStringLiteral("Select *From Alteracoes Where Data >= :d1 And Data < #2/2/2024#  And Alteracao Like :d2 "))));
    q.addBindValue(QStringLiteral("2024-01-31T00:00:00"));
    q.addBindValue(QStringLiteral("*_*"));
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_FALSE(q.next());
}

TEST_F(PassThrough, SQLiteErrorsComeBackAndChangeNothing)
{
    EXPECT_TRUE(
        refused(QStringLiteral("Update Faltante Set A = 1")).contains(QStringLiteral("no such table: Faltante")));
    EXPECT_TRUE(
        refused(QStringLiteral("Delete From Alteracoes; Drop Table Alteracoes")).contains(QStringLiteral("multiple")));
    EXPECT_TRUE(refused(QStringLiteral("Isto não é SQL")).contains(QStringLiteral("syntax error")));
    EXPECT_TRUE(refused(QStringLiteral("  \r ")).contains(QStringLiteral("vazio")));
}

} // namespace
