/*
 * Gets the passphrase of a secret key for signing and of a new key for generating. It comes from
 * the first line of the --passphrase-file file or is typed masked at the terminal through the
 * installed user interface, and a usage error is thrown when neither is possible.
 */
#include "cli/SigningOptions.h"

#include "cli/CliSupport.h"
#include "ui/ConsoleUserInterface.h"
#include "ui/UserInterface.h"

#include <QFile>

namespace orvo::cli {

const QCommandLineOption kPassphraseFile(QStringLiteral("passphrase-file"),
                                         QStringLiteral("read the key's passphrase from the file's first line"),
                                         QStringLiteral("FILE"));

namespace {

bool interactive()
{
    // False whenever the installed interface is not a ConsoleUserInterface, and also for a console
    // without a terminal.
    auto *console = dynamic_cast<ConsoleUserInterface *>(&ui());
    return console && console->interactive();
}

QString passphraseFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível abrir o arquivo de senha %1: %2").arg(path, file.errorString()));
    // Only the first line is read, capped by the 4096 given to readLine; trailing CR and LF are
    // then stripped, so "secret\r\n" gives "secret".
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

std::optional<QString> askAtTerminal(const QString &prompt)
{
    InputRequest request;
    request.caption = QStringLiteral("Chave de assinatura");
    request.prompt = prompt;
    request.masked = true;
    return ui().input(request);
}

} // namespace

SecretKey readSecretKeyFromCommandLine(const QString &path, const QCommandLineParser &parser)
{
    const bool fromFile = parser.isSet(kPassphraseFile);
    const QString file = fromFile ? parser.value(kPassphraseFile) : QString();
    // The file wins over the terminal; with neither a file nor a terminal, the callback throws a
    // usage error that names the key.
    return readSecretKey(path, [&]() -> std::optional<QString> {
        if (fromFile)
            return passphraseFromFile(file);
        if (!interactive())
            throw UsageError(QStringLiteral("the secret key %1 has a passphrase: give --passphrase-file FILE "
                                            "when no terminal is attached")
                                 .arg(path));
        return askAtTerminal(QStringLiteral("Senha da chave secreta %1: ").arg(path));
    });
}

QString newKeyPassphrase(const QCommandLineParser &parser)
{
    // Looks up no-passphrase, an option this file does not add, so the calling command's parser
    // must declare it.
    if (parser.isSet(QStringLiteral("no-passphrase"))) {
        if (parser.isSet(kPassphraseFile))
            throw UsageError(QStringLiteral("--no-passphrase and --passphrase-file exclude each other"));
        return QString();
    }
    if (parser.isSet(kPassphraseFile)) {
        const QString passphrase = passphraseFromFile(parser.value(kPassphraseFile));
        // Unlike at the terminal, an empty file is an error rather than "no passphrase".
        if (passphrase.isEmpty())
            throw Error(QStringLiteral("O arquivo de senha %1 está vazio").arg(parser.value(kPassphraseFile)));
        return passphrase;
    }
    if (!interactive())
        throw UsageError(QStringLiteral("give --passphrase-file FILE or --no-passphrase when no terminal is attached"));
    const std::optional<QString> first =
        askAtTerminal(QStringLiteral("Senha da nova chave secreta (vazia: sem senha): "));
    if (!first)
        throw Error(QStringLiteral("Operação cancelada"));
    // An empty first answer means no passphrase and skips the repeat.
    if (first->isEmpty())
        return QString();
    const std::optional<QString> second = askAtTerminal(QStringLiteral("Repita a senha: "));
    // A cancelled or differing second answer fails the whole command.
    if (!second || *second != *first)
        throw Error(QStringLiteral("As senhas não conferem"));
    return *first;
}

} // namespace orvo::cli
