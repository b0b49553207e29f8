#pragma once

#include "signing/SigningKeys.h"

#include <QCommandLineParser>
#include <QString>

namespace orvo::cli {

// The passphrase of a secret key on the command line: asked at the terminal
// (masked), or read from the first line of the file that --passphrase-file
// names, for unattended use. Never taken from the command line itself.
extern const QCommandLineOption kPassphraseFile;

// Reads a secret key, asking for its passphrase when it has one.
SecretKey readSecretKeyFromCommandLine(const QString &path, const QCommandLineParser &parser);

// The passphrase of a new key: --passphrase-file, none with --no-passphrase,
// or typed twice at the terminal (an empty one: none).
QString newKeyPassphrase(const QCommandLineParser &parser);

} // namespace orvo::cli
