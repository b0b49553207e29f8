// orvo pack create, orvo build and orvo pack extract killed at several
// moments: the previous file is always whole, never half written.

#include "support/OrvoCommand.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace orvo::test;

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The size of the program's temporary files below a folder (-1: none yet).
qint64 partSize(const QString &folder)
{
    qint64 size = -1;
    QDirIterator it(folder, {"*.orvo-part-*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        size = qMax<qint64>(size, 0) + it.fileInfo().size();
    }
    return size;
}

// Runs the program and kills it (SIGKILL) once `ready` says so, or at once
// when `ready` is empty. False when the program ended before.
bool killWhen(const QStringList &arguments, const QString &folder, const std::function<bool()> &ready)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(ORVO_CLI), arguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (ready && !ready() && process.state() == QProcess::Running && timer.elapsed() < 60000)
        QThread::usleep(200);
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished();
    return running;
}

} // namespace

TEST(InterruptedArchiveWork, AKilledPackCreateOrBuildLeavesThePreviousFile)
{
    TestEnvironment env;
    const QString root = env.root();
    const QByteArray big = randomBytes(24 << 20, 1); // stored raw: about 24 MB of archive
    write(root + "/in/big.bin", big);
    write(root + "/in/small.txt", "pequeno");
    env.writeFile("Pacote.upd", "[Information]\nCompatedFileName=Pacote\n[" + root.toUtf8() + "/in]\n");
    const QString package = root + "/out/Pacote.OrvoSUpd";
    const QByteArray previous = "o pacote anterior";
    write(package, previous);

    // At once, once the temporary file exists, half way through its data.
    const std::vector<std::function<bool()>> moments = {
        {},
        [&] { return partSize(root) >= 273; },
        [&] { return partSize(root) >= big.size() / 2; },
    };
    int killed = 0;
    for (const auto &moment : moments) {
        killed += killWhen({"build", "Pacote.upd", "--dest", "out"}, root, moment);
        EXPECT_EQ(read(package), previous);
        killed += killWhen({"pack", "create", "new.arc", "--threads", "1", "--no-encrypt", "in"}, root, moment);
        EXPECT_FALSE(QFileInfo::exists(root + "/new.arc"));
    }
    EXPECT_GE(killed, 4); // most moments came while the program ran

    // Left alone, both finish and the archive replaces the previous one.
    OrvoRun run = runOrvo({"build", "Pacote.upd", "--dest", "out"}, root);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_NE(read(package), previous);
    EXPECT_EQ(runOrvo({"pack", "test", package, "--package-key"}, root).exitCode, 0);
    run = runOrvo({"pack", "create", "new.arc", "--no-encrypt", "in"}, root);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // And pack create never replaces an archive.
    run = runOrvo({"pack", "create", "new.arc", "--no-encrypt", "in"}, root);
    EXPECT_EQ(run.exitCode, 1);
}

TEST(InterruptedArchiveWork, AKilledExtractionLeavesEveryFileWholeOldOrNew)
{
    TestEnvironment env;
    const QString root = env.root();
    constexpr int kFiles = 120;
    for (int i = 0; i < kFiles; ++i)
        write(root + QStringLiteral("/in/f%1.bin").arg(i), randomBytes(200000, quint32(i)));
    OrvoRun run = runOrvo({"pack", "create", "a.arc", "--no-encrypt", "--level", "1", "in"}, root);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const std::vector<std::function<bool()>> moments = {
        {},
        [&] { return partSize(root + "/dest") >= 0; },
        [&] { return partSize(root + "/dest") >= 200000 * kFiles / 3; },
        [&] { return partSize(root + "/dest") >= 200000 * kFiles * 2 / 3; },
    };
    for (const auto &moment : moments) {
        for (int i = 0; i < kFiles; ++i)
            write(root + QStringLiteral("/dest/f%1.bin").arg(i), "antigo");
        killWhen({"pack", "extract", "a.arc", "dest"}, root, moment);
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray now = read(root + QStringLiteral("/dest/f%1.bin").arg(i));
            EXPECT_TRUE(now == "antigo" || now == read(root + QStringLiteral("/in/f%1.bin").arg(i))) << i;
        }
    }
}
