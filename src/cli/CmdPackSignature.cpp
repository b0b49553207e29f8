// orvo pack sign / verify: the signature of a package in its header.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/SigningOptions.h"
#include "signing/PackageSignature.h"
#include "signing/TrustedKeys.h"

#include <QFileInfo>

namespace orvo::cli {

// Signs the archive with a secret key; it takes exactly two positionals, the archive and the key
// file, and only --passphrase-file as option.
int packSign(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption(kPassphraseFile);
    parseArguments(parser, args, 2, 2);
    const QString package = parser.positionalArguments().at(0);
    // The archive is checked before the key is read, so a missing archive fails before any
    // passphrase is asked for.
    if (!QFileInfo(package).isFile())
        throw Error(QStringLiteral("%1: no such archive").arg(package));
    const SecretKey key = readSecretKeyFromCommandLine(parser.positionalArguments().at(1), parser);
    signPackage(package, key);
    out(QStringLiteral("%1: signed by key %2\n").arg(package, keyIdText(key.id)));
    return ExitOk;
}

// Exits with ExitOk only for a Valid signature; every other status prints its reason and falls
// through to ExitError at the end.
int packVerify(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("key"), QStringLiteral("check against this public key, not the trusted ones"),
                      QStringLiteral("NAME.pub")});
    parseArguments(parser, args, 1, 1);
    const QString package = parser.positionalArguments().front();
    if (!QFileInfo(package).isFile())
        throw Error(QStringLiteral("%1: no such archive").arg(package));
    const bool givenKey = parser.isSet(QStringLiteral("key"));
    // With --key the list holds that one key and the trusted keys are not consulted; without it
    // the trusted list is used, and it may be empty.
    const std::vector<PublicKey> keys =
        givenKey ? std::vector<PublicKey>{readPublicKey(parser.value(QStringLiteral("key")))} : TrustedKeys::keys();
    const PackageSignature signature = verifyPackage(package, keys);
    // Formatted for every status, though the Unsigned and Damaged lines do not print it.
    const QString id = keyIdText(signature.keyId);
    switch (signature.status) {
    case PackageSignature::Valid:
        out(QStringLiteral("%1: signed by key %2: signature good\n").arg(package, id));
        return ExitOk;
    case PackageSignature::Unsigned:
        out(QStringLiteral("%1: not signed\n").arg(package));
        break;
    case PackageSignature::Damaged:
        out(QStringLiteral("%1: damaged signature record\n").arg(package));
        break;
    case PackageSignature::UnknownKey:
        // Three cases for a key outside the list: --key was given, no key is trusted at all (the
        // message then points to --key), or the signer's key is not among the trusted ones.
        if (givenKey)
            out(QStringLiteral("%1: signed by key %2, not by the key given\n").arg(package, id));
        else if (keys.empty())
            out(QStringLiteral("%1: signed by key %2; no trusted key to check it against (give --key)\n")
                    .arg(package, id));
        else
            out(QStringLiteral("%1: signed by key %2, which is not trusted\n").arg(package, id));
        break;
    case PackageSignature::Invalid:
        out(QStringLiteral("%1: signed by key %2: SIGNATURE FAILS (the package changed after signing)\n")
                .arg(package, id));
        break;
    }
    return ExitError;
}

QString signatureLine(const QString &package)
{
    // Read without any key, so the line for "pack list" never says whether the signature holds.
    const PackageSignature signature = readPackageSignature(package);
    switch (signature.status) {
    case PackageSignature::Unsigned:
        return QStringLiteral("none");
    case PackageSignature::Damaged:
        return QStringLiteral("damaged record");
    // Every status other than Unsigned and Damaged shows the key id alone.
    default:
        return QStringLiteral("key %1 (orvo pack verify checks it)").arg(keyIdText(signature.keyId));
    }
}

} // namespace orvo::cli
