// orvo: the command-line companion of Orvo Software Update, for unattended
// use. It links the same core as the desktop program and talks to the person
// on the console.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "ui/Abort.h"
#include "ui/ConsoleUserInterface.h"

#include <QCoreApplication>

#include <cstdio>
#include <iterator>

using namespace orvo;
using namespace orvo::cli;

namespace {

// The commands in the order the usage lists them. main picks the first entry whose name equals the
// first argument exactly and passes it the arguments with that name still in front. The entry's
// usage text is printed for --help and after a UsageError.
const Command kCommands[] = {
    {"pack", "create, list, extract, test, sign or verify an archive",
     "usage: orvo pack create ARCHIVE [--password TEXT | --package-key | --no-encrypt] [--level 0-9] "
     "FILE_OR_FOLDER...\n"
     "       orvo pack list ARCHIVE\n"
     "       orvo pack extract ARCHIVE FOLDER [--password TEXT | --package-key] [--restore-paths]\n"
     "       orvo pack test ARCHIVE [--password TEXT | --package-key]\n"
     "       orvo pack sign ARCHIVE NAME.key [--passphrase-file FILE]\n"
     "       orvo pack verify ARCHIVE [--key NAME.pub]\n"
     "  --package-key: the password of the program's update packages\n"
     "  verify: against the trusted keys (orvo keys list) unless --key names one; exit 0 only for a\n"
     "  signature that holds",
     runPack},
    {"keys", "make signing keys; trust, list or untrust the keys of signed packages",
     "usage: orvo keys generate NAME [--passphrase-file FILE | --no-passphrase]\n"
     "       orvo keys trust NAME.pub\n"
     "       orvo keys list\n"
     "       orvo keys untrust KEY_ID\n"
     "  generate writes NAME.key (secret, mode 0600) and NAME.pub, in minisign's forms;\n"
     "  with a trusted key, only packages signed by a trusted key are installed",
     runKeys},
    {"alias", "list, set or delete database aliases",
     "usage: orvo alias list | set NAME FILE | delete NAME | config\n"
     "  FILE may be a PostgreSQL URI (postgresql://[user@]host[:port]/database): an alias of kind POSTGRESQL",
     runAlias},
    {"catalogue", "create an alteration catalogue or a target database",
     "usage: orvo catalogue init FILE | init-target DATABASE\n"
     "  DATABASE: a file, or a PostgreSQL URI (postgresql://[user@]host[:port]/database[?host=/socket/folder]);\n"
     "  passwords come from ~/.pgpass, PGPASSWORD or a service file, never from the URI",
     runCatalogue},
    {"sql", "run one statement on a database file or server database",
     "usage: orvo sql DATABASE STATEMENT\n  DATABASE: a file or a PostgreSQL URI", runSql},
    {"schema", "print the tables, fields, indices and keys of a database file or server database",
     "usage: orvo schema DATABASE\n  DATABASE: a file or a PostgreSQL URI", runSchema},
    {"alter", "apply a catalogue's alterations to the companies' databases",
     "usage: orvo alter SCRIPT.dbu [--companies EMP.INF] [--from YYYY-MM-DD] [--only-pending]\n"
     "                  [--rehearse | --restore-on-failure] [--report FILE]\n"
     "  --rehearse: run on temporary copies of the databases and report; nothing at the site changes\n"
     "  --restore-on-failure: a company in which an alteration fails is put back to its snapshot\n"
     "  --report FILE: the run's report as HTML, with FILE.json beside it",
     runAlter},
    {"history", "print the alterations applied to a database",
     "usage: orvo history DATABASE\n"
     "  DATABASE: a file or a PostgreSQL URI\n"
     "  one line per alteration per run: when, catalogue, Indice, table, alteration, action, ok or FAILED;\n"
     "  under it the statements issued and, after \"! \", the errors met",
     runHistory},
    {"snapshots", "list the snapshots taken of the company databases",
     "usage: orvo snapshots [COMPANY | DATABASE]\n"
     "  one line per snapshot, oldest first: when, company, database, size, reason, file",
     runSnapshots},
    {"restore", "put a company database back as a snapshot holds it",
     "usage: orvo restore DATABASE [--at TIME]\n"
     "  TIME: YYYY-MM-DD[ HH:MM[:SS]]; the newest snapshot taken at or before it (default: the newest);\n"
     "  the database as it is now is kept as a snapshot first",
     runRestore},
    {"build", "build an update package from an update script",
     "usage: orvo build SCRIPT.upd [--dest FOLDER] [--sign NAME.key [--passphrase-file FILE]]\n"
     "  FOLDER: where the package goes (default: Upd_Base in the program's folder);\n"
     "  a drive such as D: copies the listed files to that drive instead\n"
     "  --sign: sign the package with the secret key as the build's last step",
     runBuild},
    {"install", "install an update package",
     "usage: orvo install PACKAGE.OrvoSUpd [--rehearse | --restore-on-failure] [--report FILE]\n"
     "  --rehearse: unpack and run the alterations on temporary copies and report; nothing at the site changes\n"
     "  --restore-on-failure: a company in which an alteration fails is put back to its snapshot\n"
     "  --report FILE: the run's report as HTML, with FILE.json beside it",
     runInstall},
    {"install-report", "install a report package", "usage: orvo install-report PACKAGE.orvor", runInstallReport},
};

// Writes the text as UTF-8 bytes to standard error and adds no newline, so callers end their own
// text.
void err(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// The program's usage: on standard output when asked for, on standard error
// after a wrong command line.
void usage(void (*print)(const QString &) = err)
{
    QString text = QStringLiteral("usage: orvo [--yes | --no] [--quiet] COMMAND [ARGUMENTS]\n"
                                  "       orvo --version\n\ncommands:\n");
    // The field width of -16 left-aligns the name in 16 columns, so "pack" prints as "  pack",
    // then twelve spaces, then its summary.
    for (const Command &c : kCommands)
        text += QStringLiteral("  %1%2\n").arg(QString::fromLatin1(c.name), -16).arg(QString::fromLatin1(c.summary));
    text += QStringLiteral("\n--yes / --no answer every question of the run; without them questions are asked\n"
                           "at the terminal, or answered as a closed dialog when there is none.\n");
    // print defaults to err; --help passes out instead.
    print(text);
}

} // namespace

int main(int argc, char **argv)
{
    // Created first, since QCoreApplication::arguments and the application name need it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVO_VERSION));

    // The console interface stays installed until main returns; the global options below adjust it
    // before any command runs.
    ConsoleUserInterface console;
    ScopedUi installed(console);

    // mid(1) drops the program's own path.
    QStringList args = QCoreApplication::arguments().mid(1);
    // Global options are read only before the command name: "orvo --yes --quiet alter X.dbu" sets
    // the preset answer and turns off status output, then stops at "alter". Options after the
    // command name belong to the command.
    while (!args.isEmpty() && (args.front().startsWith(QLatin1String("--")) || args.front() == QLatin1String("-h"))) {
        const QString option = args.takeFirst();
        // --version and --help end the program at once, whatever follows them.
        if (option == QLatin1String("--version")) {
            out(QStringLiteral("orvo (Orvo Software Update) %1\n").arg(QStringLiteral(ORVO_VERSION)));
            return ExitOk;
        } else if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            usage(out);
            return ExitOk;
        } else if (option == QLatin1String("--yes")) {
            console.setPresetAnswer(Answer::Yes);
        } else if (option == QLatin1String("--no")) {
            console.setPresetAnswer(Answer::No);
        } else if (option == QLatin1String("--quiet")) {
            console.setShowStatus(false);
        } else {
            // Any other leading option, such as --verbose, is a usage error, with the full usage
            // on standard error.
            err(QStringLiteral("orvo: unknown option %1\n").arg(option));
            usage();
            return ExitUsage;
        }
    }
    // Nothing left after the global options means no command was given.
    if (args.isEmpty()) {
        usage();
        return ExitUsage;
    }
    for (const Command &c : kCommands) {
        if (args.front() != QLatin1String(c.name))
            continue;
        const QString usage = QString::fromLatin1(c.usage) + QLatin1Char('\n');
        // --help or -h anywhere after the command name prints only that command's usage on
        // standard output and exits without running the command. This holds even where it would be
        // an argument, as in "orvo sql DB --help".
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
            out(usage);
            return ExitOk;
        }
        try {
            // The command's return value becomes the exit code; anything it throws is sorted by
            // the handlers below.
            return c.run(args);
        } catch (const UsageError &e) {
            // A usage error prints its message followed by the command's usage on standard error
            // and exits with ExitUsage.
            err(QStringLiteral("orvo %1: %2\n").arg(args.front(), e.message()) + usage);
            return ExitUsage;
        } catch (const EAbort &) {
            return ExitError; // the message has been shown already
        } catch (const std::exception &e) {
            err(QStringLiteral("orvo %1: %2\n").arg(args.front(), messageOf(e)));
            return ExitError;
        }
    }
    // Reached only when no table entry matches the first argument.
    err(QStringLiteral("orvo: unknown command %1\n").arg(args.front()));
    usage();
    return ExitUsage;
}
