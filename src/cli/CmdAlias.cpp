// orvo alias: the aliases of the database engine, which update scripts name
// (their [Information] AliasName) and which the desktop program re-points.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "dialect/ServerConnection.h"
#include "db/EngineConfig.h"
#include "db/OrvoAliasEditor.h"
#include "db/Session.h"

#include <QFileInfo>

namespace orvo::cli {

namespace {

// Returns the first non-empty value among the alias's DATABASE NAME, PATH and SERVER NAME
// parameters, so the listing shows one location for every driver; returns empty when none is set.
QString pathOf(const QString &alias)
{
    for (const QString &key :
         {QStringLiteral("DATABASE NAME"), QStringLiteral("PATH"), QStringLiteral("SERVER NAME")}) {
        const QString value = db::engineConfig::param(alias, key);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

} // namespace

int runAlias(const QStringList &args)
{
    QCommandLineParser parser;
    // Allows up to three positional arguments, the action and at most two operands; each branch
    // below also checks its own exact count.
    parseArguments(parser, args, 0, 3);
    const QStringList positional = parser.positionalArguments();
    const QString action = positional.value(0);

    if (action == QLatin1String("list") && positional.size() == 1) {
        db::engineConfig::ensureExists();
        for (const QString &name : db::engineConfig::aliasNames())
            out(QStringLiteral("%1\t%2\t%3\n").arg(name, db::engineConfig::driverName(name), pathOf(name)));
        return ExitOk;
    }
    if (action == QLatin1String("config") && positional.size() == 1) {
        out(db::engineConfig::fileName() + QLatin1Char('\n'));
        return ExitOk;
    }
    if (action == QLatin1String("set") && positional.size() == 3) {
        const QString name = positional[1];
        if (!db::engineConfig::isValidAliasName(name))
            throw UsageError(QStringLiteral("invalid alias name \"%1\"").arg(name));
        // A server URI is kept as typed, apart from trimming. Anything else is taken as a file
        // path and made absolute, so data.mdb resolves against the current directory.
        const bool server = db::isServerUri(positional[2]);
        if (server)
            db::serverConnectOptions(positional[2]); // a URI with a password is refused here
        const QString file = server ? positional[2].trimmed() : QFileInfo(positional[2]).absoluteFilePath();
        SetAliasPath(name, file, MsAccess);
        // SetAliasPath shows a failure and carries on; the command says so.
        TOrvoAliasEditor check;
        // A fresh editor reads the alias back to confirm that it now points at the file.
        check.SetDefaultAlias(name);
        if (!check.AliasPointsTo(file))
            throw Error(QStringLiteral("O alias \"%1\" não foi apontado para \"%2\"").arg(name, file));
        out(QStringLiteral("%1\t%2\t%3\n")
                .arg(name, server ? db::engineConfig::PostgresDriver : db::engineConfig::AccessDriver, file));
        return ExitOk;
    }
    if (action == QLatin1String("delete") && positional.size() == 2) {
        db::Session().DeleteAlias(positional[1]);
        return ExitOk;
    }
    // Every other action or argument count ends here; wrongAction picks the message.
    throw wrongAction(action, {"list", "set", "delete", "config"});
}

} // namespace orvo::cli
