/*
 * Handles the desktop side of start-up: the fixed table of the program's four file types, their
 * per-user registration together with the user icons, and the default company file under the
 * application folder. registerProgramFileTypes writes the icons first and then each type in table
 * order.
 */
#include "app/StartupFiles.h"

#include "app/ProgramIcons.h"
#include "platform/IniFile.h"
#include "platform/PathNames.h"
#include "platform/ProgramInstallation.h"
#include "platform/RegisterFileType.h"
#include "ui/CommonDialogs.h"

#include <QFileInfo>

namespace orvo {

const std::vector<ProgramFileType> &programFileTypes()
{
    // Built on the first call. Each prefix is followed directly by the application title, with no
    // space added.
    static const std::vector<ProgramFileType> types = {
        {QStringLiteral(".OrvoSUpd"), QStringLiteral("Arquivo Atualizacao ")},
        {QStringLiteral(".upd"), QStringLiteral("Script do ")},
        {QStringLiteral(".dbu"), QStringLiteral("Script de Atualizações de Banco de Dados do ")},
        {QStringLiteral(".orvor"), QStringLiteral("Atualizacao Relatorio ")},
    };
    return types;
}

void registerProgramFileTypes(const QString &executable)
{
    // An installed program's own MIME package, desktop entry and icons
    // already serve every user: per-user copies would only duplicate them.
    const std::optional<ProgramInstallation> installed = programInstallationOf(executable);
    // For an installation that serves the desktop, nothing is written: neither the icons nor the
    // types.
    if (installed && installed->servesTheDesktop())
        return;
    writeUserIcons();
    for (const ProgramFileType &type : programFileTypes())
        RegisterFileType(type.extension, QString(), type.descriptionPrefix + captions::Application,
                         QString::fromLatin1(kProgramId), executable);
}

QString defaultCompanyFile(const QString &apDir)
{
    // The name is matched in any letter case inside Base/Conf.
    return findFileIgnoringCase(apDir + QStringLiteral("/Base/Conf"), QStringLiteral("Emp.Inf"));
}

bool writeDefaultCompanyFile(const QString &apDir)
{
    const QString file = defaultCompanyFile(apDir);
    // An existing file is left as it is, and false is returned.
    if (QFileInfo::exists(file))
        return false;
    // The folder is created before the ini file writes into it.
    ForceDirectories(apDir + QStringLiteral("/Base/Conf"));
    IniFile ini(file);
    const QString base = apDir + QStringLiteral("/Base");
    // Both keys hold ApDir/Base: with apDir "/opt/x", each is "/opt/x/Base".
    ini.WriteString(QStringLiteral("TESTE"), QStringLiteral("DataDir"), base);
    ini.WriteString(QStringLiteral("TESTE"), QStringLiteral("UserConfDir"), base);
    return true;
}

} // namespace orvo
