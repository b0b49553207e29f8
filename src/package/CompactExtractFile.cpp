#include "package/CompactExtractFile.h"

#include "archive/ArchiveTypes.h"
#include "package/InstallFolders.h"
#include "platform/PathNames.h"
#include "workspace/TD.h"

namespace orvo {

QString ScriptEntryName;

void CompactExtractFile(TD &data, const TFileEntry &FileEntry, QString &, bool &Accept)
{
    const QString extension = ExtractFileExt(FileEntry.Name);
    const bool script = extension == QLatin1String(".upd");
    if (data.ExtractingAppFiles) {
        Accept = !script;
    } else if (script && !data.ScriptExtracted) {
        ScriptEntryName = FileEntry.Name;
        // The component unpacks every entry flat, under its bare name: that
        // is where the script is, whatever folders its stored name holds.
        data.ScriptFileName = unpackFolder(data.Dir) + ExtractFileName(FileEntry.Name);
        data.ScriptExtracted = true;
        Accept = true;
    } else {
        Accept = extension == QLatin1String(".ver");
    }
}

} // namespace orvo
