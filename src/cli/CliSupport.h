#pragma once

#include "ui/OrvoError.h"

#include <QCommandLineParser>
#include <QStringList>

#include <initializer_list>

namespace orvo::cli {

// Exit codes of the command-line companion.
enum ExitCode {
    ExitOk = 0,
    ExitError = 1,      // an operation failed; its message is on stderr
    ExitUsage = 2,      // the command line is wrong
    ExitIncomplete = 3, // a run completed, but some of its work failed
};

// Wrong command line: main prints the message and the command's usage, exit
// code 2.
class UsageError : public Error {
public:
    using Error::Error;
};

// Parses the arguments of a subcommand (args[0] is the subcommand's name).
// Throws UsageError on unknown options or a wrong count of positional
// arguments.
void parseArguments(QCommandLineParser &parser, const QStringList &args, int minPositional, int maxPositional);

// The error for a command whose first argument should be one of the actions
// given: none given, an unknown one, or a known one with the wrong number of
// arguments.
UsageError wrongAction(const QString &action, std::initializer_list<const char *> actions);

// Prints to standard output (UTF-8).
void out(const QString &text);

} // namespace orvo::cli
