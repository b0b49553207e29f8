// orvo catalogue: makes the databases the program works on but never
// creates: an alteration catalogue, and the update log of a target database.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "db/CatalogueDatabase.h"

namespace orvo::cli {

int runCatalogue(const QStringList &args)
{
    QCommandLineParser parser;
    parseArguments(parser, args, 0, 2);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        throw wrongAction(positional.value(0), {"init", "init-target"});
    const QString file = positional[1];
    if (positional[0] == QLatin1String("init")) {
        db::createCatalogueDatabase(file);
        out(QStringLiteral("catalogue created: %1\n").arg(file));
        return ExitOk;
    }
    if (positional[0] == QLatin1String("init-target")) {
        if (db::createTargetDatabase(file))
            out(QStringLiteral("update log OrvoDataBaseUpdate created in %1\n").arg(file));
        else
            out(QStringLiteral("%1 already has its update log OrvoDataBaseUpdate\n").arg(file));
        return ExitOk;
    }
    throw wrongAction(positional[0], {"init", "init-target"});
}

} // namespace orvo::cli
