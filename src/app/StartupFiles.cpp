#include "app/StartupFiles.h"

#include "ui/CommonDialogs.h"
#include "platform/IniFile.h"
#include "platform/PathNames.h"
#include "platform/RegisterFileType.h"

#include <QFileInfo>

namespace orvo {

const std::vector<ProgramFileType> &programFileTypes()
{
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
    for (const ProgramFileType &type : programFileTypes())
        RegisterFileType(type.extension, QString(), type.descriptionPrefix + captions::Application, executable,
                         executable);
}

QString defaultCompanyFile(const QString &apDir)
{
    return findFileIgnoringCase(apDir + QStringLiteral("/Base/Conf"), QStringLiteral("Emp.Inf"));
}

bool writeDefaultCompanyFile(const QString &apDir)
{
    const QString file = defaultCompanyFile(apDir);
    if (QFileInfo::exists(file))
        return false;
    ForceDirectories(apDir + QStringLiteral("/Base/Conf"));
    IniFile ini(file);
    const QString base = apDir + QStringLiteral("/Base");
    ini.WriteString(QStringLiteral("TESTE"), QStringLiteral("DataDir"), base);
    ini.WriteString(QStringLiteral("TESTE"), QStringLiteral("UserConfDir"), base);
    return true;
}

} // namespace orvo
