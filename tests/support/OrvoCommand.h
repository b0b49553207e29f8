#pragma once

// Runs the orvo program as a person runs it from a shell: in a folder, with
// nothing on its input. The test program defines ORVO_CLI, the program's path;
// another build of the program can be given.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace orvo::test {

struct OrvoRun {
    int exitCode = -1; // -1 when the program crashed or did not end
    QString out, err;
};

inline OrvoRun runOrvo(const QStringList &arguments, const QString &folder = QString(),
                       const QString &program = QStringLiteral(ORVO_CLI))
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.closeWriteChannel();
    const bool ended = process.waitForFinished(60000);
    return {ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace orvo::test
