/*
 * Adds the keys of reading and extraction to the base message keys. AddKeys lets TMessages add its
 * own keys first and then appends these, so Keys and Load on this holder cover both levels.
 */
#include "archive/TExtrMessages.h"

namespace orvo {

void TExtrMessages::AddKeys(QStringList &keys) const
{
    // The base keys come first. Leaving out this call would keep Load from filling base texts such
    // as Ok and Error.
    TMessages::AddKeys(keys);
    keys << QStringLiteral("CouldNotUncompressBlock") << QStringLiteral("NeedExtractPath") << QStringLiteral("BadCRC")
         << QStringLiteral("BadKey") << QStringLiteral("ReplaceFile") << QStringLiteral("WithFile")
         << QStringLiteral("ConfirmFileOverwrite") << QStringLiteral("ExtractingFile")
         << QStringLiteral("LoadingArchiveContnent") << QStringLiteral("UncompressingSolidArchive")
         << QStringLiteral("CheckingFile") << QStringLiteral("UnsafeName") << QStringLiteral("WriteError")
         << QStringLiteral("DamagedEntry") << QStringLiteral("DamagedTotals") << QStringLiteral("TrailingData");
}

} // namespace orvo
