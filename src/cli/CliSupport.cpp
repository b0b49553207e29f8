/*
 * Helpers shared by the subcommands. Parsing turns every command-line problem into a UsageError,
 * wrongAction picks the message for a bad action, and out writes UTF-8 text to stdout.
 */
#include "cli/CliSupport.h"

#include <cstdio>

namespace orvo::cli {

void parseArguments(QCommandLineParser &parser, const QStringList &args, int minPositional, int maxPositional)
{
    // A single-dash word such as -name is read as one long option, not as a group of short ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(args))
        throw UsageError(parser.errorText());
    const qsizetype count = parser.positionalArguments().size();
    // A negative maxPositional means there is no upper limit; minPositional is always checked.
    if (count < minPositional || (maxPositional >= 0 && count > maxPositional))
        throw UsageError(QStringLiteral("wrong number of arguments"));
}

UsageError wrongAction(const QString &action, std::initializer_list<const char *> actions)
{
    // The three cases are checked in order: empty action, known action with a wrong count, unknown
    // action.
    if (action.isEmpty())
        return UsageError(QStringLiteral("an action is needed"));
    for (const char *known : actions)
        if (action == QLatin1String(known))
            return UsageError(QStringLiteral("wrong number of arguments for %1").arg(action));
    return UsageError(QStringLiteral("unknown action %1").arg(action));
}

void out(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed after each write so the text is not held in the stdio buffer.
    std::fflush(stdout);
}

} // namespace orvo::cli
