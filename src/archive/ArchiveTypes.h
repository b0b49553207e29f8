#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace orvo {

// Settings and records of the archive component.

enum TErrorAction { eaContinue, eaAbort, eaAsk };
enum TRestoreAction { raOverwrite, raSkip, raUpdate, raAsk, raExistingOnly, raUpdateExisting };
enum TAddMode { amAdd, amAddAndReplace, amUpdate, amFreshen };
enum TCompressionLevel { clMaximum, clNormal, clFast, clSuperFast, clNone };
enum TPathStorage { psNone, psWhole, psRelative };
enum TLanguage {
    lgAutomatic,
    lgEnglish,
    lgFrench,
    lgChinese,
    lgChineseGB,
    lgPortuguese,
    lgGerman,
    lgItalian,
    lgRussian,
    lgSpanish,
    lgDanish,
    lgDutch,
    lgCzech,
};

enum TOption {
    oStoreEmptyFolders,
    oShowEmptyFolders,
    oCreateReadOnly,
    oCreateSolidArchives,
    oCompress,
    oCrypt,
    oEraseFirstDisk,
    oEraseNewDisk,
    oConfirmFileDeletion,
    oEnumerateAfterOpen,
    oIncludeStartingDirectory,
    oRecurseFolders,
    oOpenSingleSegment,
    oRestorePath,
    oSecureAccess,
    oWriteSFXCode,
    oEncryptFiles,
    oMaintainFileDirectory,
    oNoSpanning,
    oShowBusyMessage,
    oDoNotUpdateFirstSegment,
};

// A set of TOption.
class TOptions {
public:
    TOptions() = default;
    TOptions(std::initializer_list<TOption> options)
    {
        for (TOption o : options)
            *this += o;
    }
    bool contains(TOption o) const { return m_bits & bit(o); }
    TOptions &operator+=(TOption o)
    {
        m_bits |= bit(o);
        return *this;
    }
    TOptions &operator-=(TOption o)
    {
        m_bits &= ~bit(o);
        return *this;
    }
    bool operator==(const TOptions &) const = default;

private:
    static std::uint32_t bit(TOption o) { return std::uint32_t(1) << unsigned(o); }
    std::uint32_t m_bits = 0;
};

// Archive header flags.
enum : std::uint8_t {
    afCrypted = 1,      // every file of the archive is encrypted
    afCompressed = 2,   // blocks may be compressed
    afSolid = 4,        // solid archive
    afReadOnly = 8,     // nothing may be added
    afFinalSegment = 16 // this is the last segment
};

// File entry flags.
enum : std::uint8_t {
    efFile = 1,        // a file, with data blocks
    efEmptyFolder = 2, // an empty folder, no data
    efComplete = 4,    // the file's data ends in this segment
    efCrypted = 8      // the file's blocks are encrypted
};

// Signature of the archives written by the program.
inline constexpr std::int32_t kArchiveSignature = 4664;
// Size of the header without its comment.
inline constexpr int kHeaderFixedSize = 273;
// Size of a file entry without its name.
inline constexpr int kEntryFixedSize = 45;
// Size of a block header (stored length and check).
inline constexpr int kBlockHeaderSize = 8;

struct TArchiveTotals {
    std::int32_t FileCount = 0;
    double Size = 0;           // total of the file sizes
    double CompressedSize = 0; // total of the bytes their blocks occupy
};

struct TArchiveHeader {
    std::int32_t Signature = 0;
    std::int32_t Version = 0;
    std::int32_t ArchiveId = 0;
    std::int32_t BlockSize = 0;
    std::int32_t DataEnd = 0;
    std::int32_t SegmentNumber = 0;
    std::uint8_t Flags = 0;
    TArchiveTotals ArchiveTotals;
    TArchiveTotals SegmentTotals;
    std::array<std::uint8_t, 132> UserData{};
    std::array<std::uint8_t, 64> Reserved{};
    QByteArray Comment; // Windows-1252 bytes

    int Size() const { return kHeaderFixedSize + int(Comment.size()); }
};

struct TFileEntry {
    QString Name;        // stored name, "\" between folders
    double DateTime = 0; // local time, days since 1899-12-30
    std::int32_t Attributes = 0;
    std::uint16_t Segment = 0;
    std::int32_t EntryOffset = 0;
    std::int32_t StartOffset = 0;
    std::uint8_t Flags = 0;
    std::int32_t Size = 0;
    std::int32_t CompressedSize = 0;
    std::int32_t SegmentSize = 0;
    std::int32_t SegmentStoredSize = 0;

    bool IsEmptyFolder() const { return (Flags & efEmptyFolder) && !(Flags & efFile); }
    bool IsEncrypted() const { return Flags & efCrypted; }
    bool IsComplete() const { return Flags & efComplete; }
};

} // namespace orvo
