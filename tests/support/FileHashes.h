#pragma once

// Every file under a folder with the SHA-256 of its bytes, to show that an
// operation left a whole tree byte-identical.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <map>

namespace orvo::test {

inline std::map<QString, QByteArray> fileHashes(const QString &folder)
{
    std::map<QString, QByteArray> result;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        result[file] = f.open(QIODevice::ReadOnly)
            ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
            : QByteArray("(unreadable)");
    }
    return result;
}

} // namespace orvo::test
