#pragma once

#include <QString>

namespace orvo {

class TD;
struct TFileEntry;

// The archive entry name of the package's script, taken by the last script
// pass of the package installer.
extern QString ScriptEntryName;

// The extraction filter of the package installer's passes through the data
// module's archive component Compact (its OnExtractFile event): decides by
// the extension of the entry's name, compared exactly.
// 1. With ExtractingAppFiles set: every entry but scripts (".upd").
// 2. Otherwise the first script of the pass (ScriptExtracted clear): it
//    becomes ScriptEntryName, ScriptFileName is the file it is unpacked to
//    (WinTemp/Orvo_Software_Update/ and its bare name), ScriptExtracted is set.
// 3. Otherwise only version files (".ver").
// The destination folder is left as it is.
void CompactExtractFile(TD &data, const TFileEntry &FileEntry, QString &DestPath, bool &Accept);

} // namespace orvo
