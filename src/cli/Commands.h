#pragma once

#include <QString>
#include <QStringList>

namespace orvo::cli {

// One function per subcommand. args[0] is the subcommand's name; the result
// is the exit code. Errors are thrown (see CliSupport.h).
struct Command {
    const char *name;
    const char *summary;
    const char *usage; // shown for --help and after a wrong command line
    int (*run)(const QStringList &args);
};

int runPack(const QStringList &args);
int runAlias(const QStringList &args);
int runCatalogue(const QStringList &args);
int runSql(const QStringList &args);
int runSchema(const QStringList &args);
int runAlter(const QStringList &args);
int runHistory(const QStringList &args);
int runSnapshots(const QStringList &args);
int runRestore(const QStringList &args);
int runBuild(const QStringList &args);
int runInstall(const QStringList &args);
int runInstallReport(const QStringList &args);
int runKeys(const QStringList &args);

// The signature actions of "pack" (CmdPackSignature.cpp).
int packSign(const QStringList &args);
int packVerify(const QStringList &args);
// The signature line of "pack list": none, or the key id (not checked).
QString signatureLine(const QString &package);

} // namespace orvo::cli
