#include "signing/PackageTrustCheck.h"

#include "lib/CommonDialogs.h"
#include "lib/OrvoError.h"
#include "lib/UserInterface.h"
#include "signing/TrustedKeys.h"

#include <QStringList>

namespace orvo {

namespace {

QString trustedIds(const std::vector<PublicKey> &keys)
{
    QStringList ids;
    for (const PublicKey &key : keys)
        ids << keyIdText(key.id);
    return ids.join(QStringLiteral(", "));
}

void sayUnsigned(const QString &package)
{
    Dialog notice;
    notice.kind = DialogKind::Warning;
    notice.caption = captions::Warning;
    notice.text = QStringLiteral("O pacote %1 não está assinado.\r"
                                 "Nenhuma chave confiável está configurada neste computador: "
                                 "a instalação prossegue sem conferir a origem do pacote.")
                      .arg(package);
    notice.buttons = {{Answer::Ok, captions::Ok}};
    notice.closeAnswer = Answer::Ok;
    ui().ask(notice);
}

} // namespace

PackageSignature checkPackageTrust(const QString &package)
{
    const std::vector<PublicKey> keys = TrustedKeys::keys();
    if (keys.empty()) {
        PackageSignature signature;
        try {
            signature = readPackageSignature(package);
        } catch (const Error &) {
            // No package at all: the archive's own message says so when the
            // installation opens it.
            return signature;
        }
        if (signature.status != PackageSignature::Valid)
            sayUnsigned(package);
        return signature;
    }
    const PackageSignature signature = verifyPackage(package, keys);
    const QString id = keyIdText(signature.keyId);
    switch (signature.status) {
    case PackageSignature::Valid:
        ui().status(QStringLiteral("Pacote assinado pela chave confiável %1").arg(id));
        return signature;
    case PackageSignature::Unsigned:
        Fail(QStringLiteral("Instalação recusada: o pacote %1 não está assinado.\r"
                            "Este computador só instala pacotes assinados pelas chaves confiáveis %2.")
                 .arg(package, trustedIds(keys)));
    case PackageSignature::Damaged:
        Fail(QStringLiteral("Instalação recusada: a assinatura do pacote %1 está danificada.\r"
                            "Este computador só instala pacotes assinados pelas chaves confiáveis %2.")
                 .arg(package, trustedIds(keys)));
    case PackageSignature::UnknownKey:
        Fail(QStringLiteral("Instalação recusada: o pacote %1 foi assinado pela chave %2, "
                            "que não é confiável neste computador.\r"
                            "Chaves confiáveis: %3.")
                 .arg(package, id, trustedIds(keys)));
    case PackageSignature::Invalid:
        break;
    }
    Fail(QStringLiteral("Instalação recusada: a assinatura da chave %2 não confere com o pacote %1.\r"
                        "O pacote foi alterado ou danificado depois de assinado.")
             .arg(package, id));
}

} // namespace orvo
