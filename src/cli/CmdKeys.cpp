// orvo keys: the signing keys of a software house (generate) and the keys
// whose packages a site installs (trust, list, untrust).

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/SigningOptions.h"
#include "signing/TrustedKeys.h"

namespace orvo::cli {

namespace {

// Strips one trailing ".key" or ".pub", so "vendor", "vendor.key" and "vendor.pub" all name the
// same pair, written as vendor.key and vendor.pub.
int generate(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption(kPassphraseFile);
    parser.addOption({QStringLiteral("no-passphrase"), QStringLiteral("leave the secret key unprotected")});
    parseArguments(parser, args, 1, 1);
    QString name = parser.positionalArguments().front();
    if (name.endsWith(QLatin1String(".key")) || name.endsWith(QLatin1String(".pub")))
        name.chop(4);
    // An empty passphrase means the secret key is left unprotected, and the printed line says so.
    const QString passphrase = newKeyPassphrase(parser);
    const PublicKey key = writeNewKeyPair(name, passphrase);
    out(QStringLiteral("secret key %1.key (mode 0600, %2)\npublic key %1.pub\nkey id %3\n")
            .arg(name,
                 passphrase.isEmpty() ? QStringLiteral("no passphrase") : QStringLiteral("protected by a passphrase"),
                 keyIdText(key.id)));
    return ExitOk;
}

// added reports whether the key was newly trusted or already present; only a new key prints the
// folder it went to.
int trust(const QStringList &args)
{
    QCommandLineParser parser;
    parseArguments(parser, args, 1, 1);
    bool added = false;
    const PublicKey key = TrustedKeys::trust(parser.positionalArguments().front(), &added);
    out(added ? QStringLiteral("key %1 trusted (%2)\n").arg(keyIdText(key.id), TrustedKeys::folder())
              : QStringLiteral("key %1 was trusted already\n").arg(keyIdText(key.id)));
    return ExitOk;
}

// Takes no positional argument. An empty set is reported with its consequence, that unsigned
// packages install too, instead of printing an empty table.
int list(const QStringList &args)
{
    QCommandLineParser parser;
    parseArguments(parser, args, 0, 0);
    const std::vector<TrustedKeys::Entry> entries = TrustedKeys::entries();
    if (entries.empty()) {
        out(QStringLiteral("no trusted key in %1: unsigned packages are installed too\n").arg(TrustedKeys::folder()));
        return ExitOk;
    }
    QString text = QStringLiteral("trusted keys in %1 (only packages signed by one of them are installed):\n")
                       .arg(TrustedKeys::folder());
    for (const TrustedKeys::Entry &entry : entries)
        text += QStringLiteral("  %1  %2\n").arg(keyIdText(entry.key.id), entry.key.comment);
    out(text);
    return ExitOk;
}

int untrust(const QStringList &args)
{
    QCommandLineParser parser;
    parseArguments(parser, args, 1, 1);
    const QString id = parser.positionalArguments().front();
    TrustedKeys::untrust(id);
    // The id is echoed upper-cased whatever case was typed.
    out(QStringLiteral("key %1 no longer trusted\n").arg(id.toUpper()));
    return ExitOk;
}

} // namespace

// args.value(1) gives an empty string when no action is given, which falls through to wrongAction.
// The action word is removed so that index 0 stays the program name for the sub-parser.
int runKeys(const QStringList &args)
{
    const QString action = args.value(1);
    QStringList rest = args;
    rest.removeAt(1);
    if (action == QLatin1String("generate"))
        return generate(rest);
    if (action == QLatin1String("trust"))
        return trust(rest);
    if (action == QLatin1String("list"))
        return list(rest);
    if (action == QLatin1String("untrust"))
        return untrust(rest);
    throw wrongAction(action, {"generate", "trust", "list", "untrust"});
}

} // namespace orvo::cli
