#include "cli/CliSupport.h"
#include "cli/Commands.h"

namespace orvo::cli {

int runInstall(const QStringList &args)
{
    throw Error(QStringLiteral("%1: not available in this build").arg(args.value(0)));
}

} // namespace orvo::cli
