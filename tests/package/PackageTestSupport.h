#pragma once

// Small helpers of the package tests: files with known bytes, dates and
// permissions, and drive letters pointed at temporary folders.

#include "platform/IniFile.h"
#include "platform/ProgramSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTimeZone>

namespace orvo::test {

// Makes [Drives] of the program's settings name a folder for a letter.
inline void mapDrive(QChar letter, const QString &folder)
{
    QDir().mkpath(QFileInfo(ProgramSettings::fileName()).absolutePath());
    IniFile(ProgramSettings::fileName()).WriteString(QStringLiteral("Drives"), QString(letter), folder);
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes that do not repeat in 2048-byte steps and compress poorly.
inline QByteArray patternBytes(qsizetype size, quint32 seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Writes a file (parents created) with a given modification time.
inline QString writeStampedFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
        f.flush();
        f.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return path;
}

inline QDateTime modificationTime(const QString &path)
{
    return QFileInfo(path).lastModified();
}

// The names in a folder, hidden ones included (to see leftovers).
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace orvo::test
