#pragma once

#include <QString>

#include <vector>

namespace orvo {

// The program's file types, in the order they are registered.
struct ProgramFileType {
    QString extension;         // ".OrvoSUpd"
    QString descriptionPrefix; // followed directly by the application title
};
const std::vector<ProgramFileType> &programFileTypes();

// Registers the four file types with the desktop for the user, each named
// after its extension ("OrvoSUpd_auto_file"), described by its prefix and the
// application title, opened by the executable, its entry showing the
// program's icon (written into the user's icon theme with the file types'
// icons). Nothing is written for an installed executable whose installation
// the desktop reads already. Stops at the first file that cannot be written
// (orvo::Error "Falha ao criar chave ...").
void registerProgramFileTypes(const QString &executable);

// The default company file ApDir/Base/Conf/Emp.Inf.
QString defaultCompanyFile(const QString &apDir);
// Writes the default company file when there is none (whatever the capitals
// of an existing one): section "TESTE" with "DataDir" and "UserConfDir" both
// ApDir/Base. An existing file is never changed. True when it was written.
bool writeDefaultCompanyFile(const QString &apDir);

} // namespace orvo
