/*
 * Keeps the trusted public keys as one file per key in a folder beside the program's settings
 * file. entries() reads and parses every ".pub" file there on each call and sorts them by key id,
 * and keys(), trust() and untrust() all build on it, so a file that readPublicKey rejects stops
 * each of them. trust() writes a new key to a file named after its id, and untrust() deletes every
 * file whose key carries the given id.
 */
#include "signing/TrustedKeys.h"

#include "platform/ProgramSettings.h"
#include "ui/OrvoError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace orvo {

namespace {

const QString kExtension = QStringLiteral(".pub");

} // namespace

QString TrustedKeys::folder()
{
    // The folder sits in the settings file's own directory. For example, settings at
    // /home/u/.config/x/x.conf give /home/u/.config/x/trusted-keys.
    return QFileInfo(ProgramSettings::fileName()).absolutePath() + QStringLiteral("/trusted-keys");
}

std::vector<TrustedKeys::Entry> TrustedKeys::entries()
{
    std::vector<Entry> out;
    const QFileInfoList files =
        QDir(folder()).entryInfoList({QLatin1Char('*') + kExtension}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files)
        out.push_back({readPublicKey(file.filePath()), file.filePath()});
    std::sort(out.begin(), out.end(),
              [](const Entry &a, const Entry &b) { return keyIdText(a.key.id) < keyIdText(b.key.id); });
    return out;
}

std::vector<PublicKey> TrustedKeys::keys()
{
    std::vector<PublicKey> out;
    for (const Entry &entry : entries())
        out.push_back(entry.key);
    return out;
}

PublicKey TrustedKeys::trust(const QString &publicKeyFile, bool *added)
{
    const PublicKey key = readPublicKey(publicKeyFile);
    if (added)
        *added = false;
    // The same id with the same key bytes returns at once, with *added left false and nothing
    // written. The same id with different bytes is refused, naming the file that already holds it.
    for (const Entry &entry : entries()) {
        if (entry.key.id != key.id)
            continue;
        if (entry.key.key != key.key)
            throw Error(
                QStringLiteral("Já existe outra chave confiável com o id %1 (%2)").arg(keyIdText(key.id), entry.file));
        return key;
    }
    if (!QDir().mkpath(folder()))
        throw Error(QStringLiteral("Não foi possível criar a pasta %1").arg(folder()));
    const QString path = folder() + QLatin1Char('/') + keyIdText(key.id) + kExtension;
    QSaveFile file(path);
    const QByteArray text = publicKeyText(key);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves no partial
    // key file behind.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
    if (added)
        *added = true;
    return key;
}

void TrustedKeys::untrust(const QString &keyId)
{
    // An id that does not parse leaves found false and gets the same error as an unknown id. Every
    // file holding the id is removed, not only the first.
    const std::optional<KeyId> id = parseKeyId(keyId);
    bool found = false;
    if (id) {
        for (const Entry &entry : entries()) {
            if (entry.key.id != *id)
                continue;
            if (!QFile::remove(entry.file))
                throw Error(QStringLiteral("Não foi possível remover o arquivo %1").arg(entry.file));
            found = true;
        }
    }
    if (!found)
        throw Error(QStringLiteral("Nenhuma chave confiável tem o id %1").arg(keyId));
}

} // namespace orvo
