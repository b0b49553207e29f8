// The orvo program's own command line: every command answers --help with its
// usage, and a wrong command line says what is wrong, then the usage, and
// changes nothing.

#include "support/OrvoCommand.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace orvo::test;

namespace {

// Each of the eleven commands is run with both help spellings from an empty test root; passing
// means exit code 0, standard output starting with that command's own usage line, and nothing on
// standard error.
TEST(CommandLine, EveryCommandShowsItsUsageOnHelp)
{
    TestEnvironment env;
    for (const char *command : {"pack", "alias", "catalogue", "sql", "schema", "alter", "snapshots", "restore", "build",
                                "install", "install-report"}) {
        for (const char *help : {"--help", "-h"}) {
            // The trace names the command and flag, e.g. "sql -h", because otherwise the 22 runs
            // would fail with identical messages.
            SCOPED_TRACE(std::string(command) + " " + help);
            const OrvoRun run = runOrvo({QString::fromLatin1(command), QString::fromLatin1(help)}, env.root());
            EXPECT_EQ(run.exitCode, 0);
            // The space after the command name in the expected prefix stops "install" from
            // matching the usage of "install-report".
            EXPECT_TRUE(run.out.startsWith(QStringLiteral("usage: orvo %1 ").arg(QString::fromLatin1(command))))
                << run.out.toStdString();
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        }
    }
    // The program's own usage, with every command, so that it can be paged.
    for (const char *help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const OrvoRun run = runOrvo({QString::fromLatin1(help)}, env.root());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("usage: orvo [--yes | --no]"))) << run.out.toStdString();
        // The leading newline and two-space indent pin the listing format, so this matches a whole
        // row of the command list rather than the words anywhere in the text.
        EXPECT_TRUE(run.out.contains(QStringLiteral("\n  install-report  install a report package\n")));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

// Each of the eight cases must exit with 2, leave standard output empty, and start standard error
// with the message followed by the usage; only a prefix is compared, so the usage may go on past
// the shown text.
TEST(CommandLine, AWrongCommandLineSaysWhatIsWrongThenTheUsage)
{
    TestEnvironment env;
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"pack"}, "orvo pack: an action is needed\nusage: orvo pack create "},
        {{"pack", "zip", "a.arc"}, "orvo pack: unknown action zip\nusage: orvo pack create "},
        {{"pack", "list"}, "orvo pack: wrong number of arguments\nusage: orvo pack create "},
        {{"alias", "set", "Base"}, "orvo alias: wrong number of arguments for set\nusage: orvo alias list "},
        {{"catalogue", "make", "c.mdb"}, "orvo catalogue: unknown action make\nusage: orvo catalogue init "},
        {{"sql", "base.db"}, "orvo sql: wrong number of arguments\nusage: orvo sql DATABASE STATEMENT\n"},
        {{"schema", "base.db", "--all"}, "orvo schema: Unknown option 'all'.\nusage: orvo schema DATABASE\n"},
        {{"install"},
         "orvo install: wrong number of arguments\nusage: orvo install PACKAGE.OrvoSUpd [--rehearse | "
         "--restore-on-failure] [--report FILE]\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const OrvoRun run = runOrvo(c.arguments, env.root());
        EXPECT_EQ(run.exitCode, 2);
        // The schema case expects the option parser's own wording, with a capital "Unknown",
        // unlike the other messages.
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // After all cases, the root must hold no plain files at its top level, so no rejected command
    // created a file such as a.arc or c.mdb there.
    EXPECT_TRUE(QDir(env.root()).entryList(QDir::Files).isEmpty());
}

} // namespace
