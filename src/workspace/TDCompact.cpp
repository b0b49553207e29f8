#include "workspace/TD.h"

#include "platform/BuildFromCodes.h"

#include <array>

namespace orvo {

namespace {

// The package password, kept as codes rather than as text: the low byte of
// each code is one character.
constexpr std::array<qint32, 11> kPackagePassword = {
    0x5D6B, 0x7834, 0x7254, 0x3B21, 0x317A, 0x7757, 0x2338, 0x3E71, 0x6B23, 0x704E, 0x7E70,
};

} // namespace

QString buildPackagePassword()
{
    return BuildFromCodes(kPackagePassword);
}

void TD::setUpCompact()
{
    Compact.SetBlockSize(65536);
    Compact.SetErrorAction(eaAsk);
    Compact.SetFilter(QStringLiteral("*.*"));
    Compact.SetLanguage(lgAutomatic);
    Compact.SetOptions({oStoreEmptyFolders, oCompress, oEraseNewDisk, oConfirmFileDeletion, oRecurseFolders,
                        oSecureAccess, oEncryptFiles, oShowBusyMessage});
    Compact.SetRestoreAction(raOverwrite);
    Compact.SetAddMode(amAdd);
    Compact.SetCompressionLevel(clMaximum);
    Compact.SetMaxSegmentSize(0);
    Compact.SetMinFreeSpace(1048576);
    Compact.SetPathStorage(psRelative);
    Compact.OnEnterCryptKey = [this](TArchiverRoot &sender, QString &key) { CompactEnterCryptKey(sender, key); };
    Compact.OnRequestCryptKey = [this](TArchiverRoot &sender, QString &key) { CompactRequestCryptKey(sender, key); };
    // OnExtractFile (CompactExtractFile) is the package installer's filter of
    // the three extraction passes; the installer sets it.
}

void TD::CompactEnterCryptKey(TArchiverRoot &, QString &Key)
{
    Key = buildPackagePassword();
}

void TD::CompactRequestCryptKey(TArchiverRoot &, QString &Key)
{
    Key = buildPackagePassword();
}

} // namespace orvo
