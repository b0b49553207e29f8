/*
 * Builds the message key list for creating and adding to archives on top of the extraction keys.
 */
#include "archive/TArchMessages.h"

namespace orvo {

void TArchMessages::AddKeys(QStringList &keys) const
{
    // The base keys are collected first, so the list holds both sets and these names follow the
    // extraction ones.
    TExtrMessages::AddKeys(keys);
    keys << QStringLiteral("CouldNotCompressBlock") << QStringLiteral("NotEnoughFreeSpaceOn")
         << QStringLiteral("InsertNewDisk") << QStringLiteral("SelectNewPlace") << QStringLiteral("ConfirmFileDeletion")
         << QStringLiteral("MaxSegmentSizeTooSmall") << QStringLiteral("DeleteFileEventNeeded")
         << QStringLiteral("CouldNotRenameArchive") << QStringLiteral("UnableToDeleteFiles")
         << QStringLiteral("CantPerformThisOp") << QStringLiteral("AddingFile") << QStringLiteral("DeletingFiles")
         << QStringLiteral("DeleteFile") << QStringLiteral("MakingSFXArchive")
         << QStringLiteral("CompressingSolidArchive") << QStringLiteral("CopyingArchive")
         << QStringLiteral("CouldNotCopyArchive") << QStringLiteral("UpdatingFile") << QStringLiteral("ReplacingFile")
         << QStringLiteral("CantDeleteInExtStr") << QStringLiteral("TooLargeFile") << QStringLiteral("ArchiveTooLarge")
         << QStringLiteral("NameNotStorable");
}

} // namespace orvo
