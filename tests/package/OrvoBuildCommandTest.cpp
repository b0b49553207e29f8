/*
 * Runs the orvo command line for `build` in a `TestEnvironment` and checks its output, its
 * messages and its exit codes. The package goes to Upd_Base by default or to `--dest`, which is
 * read relative to the working directory. A drive given as `--dest` copies files instead of
 * packing them. Standard output lists the package path and then one line per entry; messages go to
 * standard error. Exit code 1 means the input was refused, 2 a usage error and 3 a run that could
 * not copy every file.
 */
#include "package/PackageTestSupport.h"
#include "support/OrvoCommand.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace orvo::test;

TEST(OrvoBuildCommand, BuildsListsAndReportsByExitCode)
{
    TestEnvironment env;
    const QString root = env.root();
    // The program and a report in a subfolder, both stamped with the current time.
    writeStampedFile(root + "/app/Vesk.exe", patternBytes(3000), QDateTime::currentDateTime());
    writeStampedFile(root + "/app/Relatorios/r.rtm", "relatorio", QDateTime::currentDateTime());
    // The script names the package Pacote and lists the program and the Relatorios folder, with
    // the folder marked Replicar=S; its section headers are absolute paths under the test root.
    env.writeFile("Vesk.upd",
                  "[Information]\nCompatedFileName=Pacote\n[" + root.toUtf8() + "/app/Vesk.exe]\n[" + root.toUtf8()
                      + "/app/Relatorios]\nReplicar=S\n");
    // A second script whose only item does not exist.
    env.writeFile("Falta.upd", "[Information]\nCompatedFileName=Falta\n[" + root.toUtf8() + "/app/falta.exe]\n");

    // By default into Upd_Base of the program's folder.
    OrvoRun run = runOrvo({"build", "Vesk.upd"}, root);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString package = env.apDir() + "/Upd_Base/Pacote.OrvoSUpd";
    // The first output line is the package's path.
    EXPECT_TRUE(run.out.startsWith(package + "\n"));
    QStringList names;
    // The lines after the first name an entry each, with the entry's name as their last word.
    for (const QString &line : run.out.split('\n', Qt::SkipEmptyParts).mid(1))
        names << line.section(' ', -1);
    // The items in script order, then the script itself, then the version file.
    EXPECT_EQ(names, (QStringList{"Vesk.exe", "r.rtm", "Vesk.upd", "Dados.ver"}));
    // The completion message goes to standard error, not to the listing.
    EXPECT_TRUE(run.err.contains("Copia Terminada"));

    // A folder of one's own, relative to the current one; the package
    // password reads it.
    run = runOrvo({"build", "Vesk.upd", "--dest", "."}, root);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // "." resolves against the working directory, which is root.
    EXPECT_TRUE(run.out.startsWith(root + "/Pacote.OrvoSUpd\n"));
    EXPECT_EQ(runOrvo({"pack", "test", "Pacote.OrvoSUpd", "--package-key"}, root).exitCode, 0);
    // Testing with any other password fails with exit code 1.
    EXPECT_EQ(runOrvo({"pack", "test", "Pacote.OrvoSUpd", "--password", "outra-senha"}, root).exitCode, 1);

    // A drive copies the files; one it could not copy makes the run
    // incomplete, not a success.
    mapDrive('D', root + "/d");
    // The copy goes to the drive's root followed by the source's full path; that folder does not
    // exist yet, so the run reports the missing path and ends with exit code 3.
    run = runOrvo({"build", "Vesk.upd", "--dest", "D:"}, root);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains("Caminho não encontrado -> " + root + "/d" + root + "/app/Vesk.exe"));
    QDir().mkpath(root + "/d" + root + "/app");
    run = runOrvo({"build", "Vesk.upd", "--dest", "D:"}, root);
    // With the folder in place the copy succeeds, and the output lists only the copied program;
    // the folder item copies nothing.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, root + "/d" + root + "/app/Vesk.exe\n");

    // Each failure gives its exit code and message and writes nothing to standard output.
    const struct {
        QStringList arguments;
        int exitCode;
        QString message;
    } failures[] = {
        {{"build", "nada.upd"}, 1, "nada.upd: no such script"},
        {{"build", "Falta.upd"}, 1, "Arquivo não encontrado -> " + root + "/app/falta.exe"},
        {{"build", "Vesk.upd", "--dest", "Q:"}, 1, "Unidade não encontrada -> Q:"},
        {{"build"}, 2, "wrong number of arguments"},
        {{"pack", "create", "x.OrvoSUpd", "--package-key", "--no-encrypt", "Vesk.upd"}, 2, "--package-key excludes"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.arguments.join(' ').toStdString());
        run = runOrvo(f.arguments, root);
        EXPECT_EQ(run.exitCode, f.exitCode);
        EXPECT_TRUE(run.err.contains(f.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // The refused build of Falta.upd left no package behind.
    EXPECT_FALSE(QFile::exists(env.apDir() + "/Upd_Base/Falta.OrvoSUpd"));
}
