/*
 * Checks three path helpers against tables of cases: StripPathLevels cutting levels off the end,
 * LastPathElement taking the last element cut to twenty characters, and localPath with
 * pathWithoutDrive turning drive-letter paths into paths of this machine. Each table is walked in
 * a loop whose failure message names the input, so one bad row does not hide the others.
 */
#include "package/PathLevels.h"
#include "package/DrivePaths.h"
#include "package/PackageTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace orvo;

TEST(PathLevels, StripsLevelsFromTheEnd)
{
    // A level ends at either a backslash or a slash, as the mixed row shows; "/Base" with 1 gives
    // an empty text because its only separator is at index 0.
    struct Case {
        QString path;
        quint16 count;
        QString result;
    } cases[] = {
        {"C:\\App\\Base\\", 1, "C:\\App\\Base"}, // a trailing separator is one level
        {"C:\\App\\Base\\Conf", 2, "C:\\App"},
        {"C:\\App\\Base\\Conf", 1, "C:\\App\\Base"},
        {"C:\\App\\Base\\Conf", 0, "C:\\App\\Base\\Conf"},
        {"C:\\App", 5, "C:"}, // fewer levels than asked: as many as there are
        {"/srv/orvo/Base", 1, "/srv/orvo"},
        {"/srv/orvo/Base/Conf", 2, "/srv/orvo"},
        {"/Base", 1, ""}, // the first character is examined too
        {"mixed/dir\\file", 1, "mixed/dir"},
        {"semseparador", 1, "semseparador"},
        {"", 3, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StripPathLevels(c.path, c.count), c.result) << c.path.toStdString() << " " << c.count;
}

TEST(PathLevels, LastElementIsCutToTwentyCharacters)
{
    // "EmpresaFilialCentro01Norte" has 26 characters, so the expected element is its first 20,
    // "EmpresaFilialCentro0"; a path with no separator or ending in one yields an empty element.
    struct Case {
        QString path, element;
    } cases[] = {
        {"C:\\App\\Base", "Base"},
        {"/srv/orvo/Base2", "Base2"},
        {"/srv/orvo/EmpresaFilialCentro01Norte", "EmpresaFilialCentro0"},
        {"/srv/orvo/12345678901234567890", "12345678901234567890"},
        {"C:\\App\\Base\\", ""}, // ends with a separator
        {"/", ""},
        {"Base", ""}, // no separator at all
        {"", ""},
        {"C:\\App/Dados", "Dados"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LastPathElement(c.path), c.element) << c.path.toStdString();
}

TEST(DrivePaths, DrivesNameFoldersOfThisMachine)
{
    test::TestEnvironment env;
    // D is mapped through [Drives] in the settings to a temporary folder; C, in either letter
    // case, is expected at the root with no mapping written here, and E has none, so localPath
    // gives nullopt while pathWithoutDrive still drops the letter.
    test::mapDrive('D', env.path("d"));
    struct Case {
        QString path;
        std::optional<QString> local;
        QString withoutDrive;
    } cases[] = {
        {"C:\\Vesk\\App\\prog.exe", QStringLiteral("/Vesk/App/prog.exe"), "/Vesk/App/prog.exe"},
        {"c:\\Vesk", QStringLiteral("/Vesk"), "/Vesk"},
        {"D:\\App\\Bin\\a.exe", env.path("d") + "/App/Bin/a.exe", "/App/Bin/a.exe"},
        {"D:", env.path("d"), ""},
        {"D:\\", env.path("d") + "/", "/"},
        {"E:\\App\\a.exe", std::nullopt, "/App/a.exe"}, // E is in no table
        {"/opt/app/a.so", QStringLiteral("/opt/app/a.so"), "/opt/app/a.so"},
        {"Relatorios\\vendas.rtm", QStringLiteral("Relatorios/vendas.rtm"), "Relatorios/vendas.rtm"},
    };
    for (const Case &c : cases) {
        // Names the input in every failure of both checks below.
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(localPath(c.path), c.local);
        EXPECT_EQ(pathWithoutDrive(c.path), c.withoutDrive);
    }
}
