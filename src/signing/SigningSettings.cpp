/*
 * Keeps the path of the signing secret key in the program's settings file, under the Assinatura
 * section and the ChaveSecreta key. It also opens that key, asking the user for its passphrase
 * when the key needs one.
 */
#include "signing/SigningSettings.h"

#include "platform/IniFile.h"
#include "platform/ProgramSettings.h"
#include "ui/UserInterface.h"

#include <QDir>
#include <QFileInfo>

namespace orvo {

namespace {
const QString kSection = QStringLiteral("Assinatura");
const QString kKey = QStringLiteral("ChaveSecreta");
} // namespace

QString SigningSettings::secretKeyFile()
{
    return IniFile(ProgramSettings::fileName()).ReadString(kSection, kKey);
}

void SigningSettings::setSecretKeyFile(const QString &path)
{
    // The settings folder may not exist yet, so it is created before the write.
    QDir().mkpath(QFileInfo(ProgramSettings::fileName()).absolutePath());
    IniFile settings(ProgramSettings::fileName());
    settings.WriteString(kSection, kKey, path);
}

SecretKey loadSecretKeyAsking(const QString &path)
{
    // Called only for a protected key; the prompt is masked and names the key file.
    return readSecretKey(path, [&path]() {
        InputRequest request;
        request.caption = QStringLiteral("Chave de assinatura");
        request.prompt = QStringLiteral("Senha da chave secreta %1:").arg(path);
        request.masked = true;
        return ui().input(request);
    });
}

} // namespace orvo
