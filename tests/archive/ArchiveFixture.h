#pragma once

#include "archive/TArchiver.h"
#include "support/ScriptedUserInterface.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orvo::test {

// A temporary folder, a scripted person and helpers to make files and read
// archives byte by byte.
class ArchiveTest : public ::testing::Test {
protected:
    ArchiveTest();
    ~ArchiveTest() override;

    QString path(const QString &relative) const;
    QString writeFile(const QString &relative, const QByteArray &bytes) const;
    static QByteArray readFile(const QString &path);
    static void writeBytes(const QString &path, const QByteArray &bytes);

    // An archiver as the program's package component is set up: compression
    // at maximum, every file encrypted under `password`, flat extraction that
    // overwrites, errors asked.
    std::unique_ptr<TArchiver> packageArchiver(const QString &archive, const QString &password = kPassword) const;
    // An archiver with the defaults and English texts.
    std::unique_ptr<TArchiver> plainArchiver(const QString &archive) const;

    static QByteArray randomBytes(int size, unsigned seed);
    static QByteArray textBytes(int size);

    static constexpr const char *kPassword = "Orvo-Pacote";

    QTemporaryDir m_dir;
    ScriptedUserInterface m_ui;

private:
    ScopedUi m_installed{m_ui};
};

// Little-endian fields of raw archive bytes.
std::int32_t int32At(const QByteArray &bytes, qsizetype offset);

} // namespace orvo::test

namespace orvo::test {

// Archive bytes built field by field, as another program might write them:
// each file as one stored, unencrypted block (flags 5), or an empty-folder
// entry (flags 6) when data is null.
struct RawFile {
    QByteArray name; // Windows-1252 bytes, as stored
    QByteArray data;
    bool folder = false;
};
QByteArray buildArchive(const std::vector<RawFile> &files);
// A header of a single-segment archive whose entries take bodySize bytes,
// with these totals.
QByteArray rawHeader(qsizetype bodySize, const TArchiveTotals &totals = {});

} // namespace orvo::test
