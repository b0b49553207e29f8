#pragma once

#include "archive/ExtractionBatch.h"
#include "archive/TArchiverRoot.h"

#include <deque>
#include <map>
#include <unordered_map>

struct stat;

namespace orvo {

// Reading side of the archive component: walking the entries, reading and
// checking the blocks, and extraction below ExtractPath.
//
// Blocks are deciphered, checked and inflated on the pipeline's threads while
// the entries are walked in order here. Extracted files are written under
// temporary names and placed in batches (ExtractionBatch): a file is reported
// extracted (OnFileExtracted) once it is on disk under its name, and a file
// that fails leaves the destination as it was.
class TCustomExtractor : public TArchiverRoot {
public:
    using ExtractFileEvent =
        std::function<void(TCustomExtractor &sender, const TFileEntry &entry, QString &destPath, bool &accept)>;
    using FileExtractedEvent =
        std::function<void(TCustomExtractor &sender, const TFileEntry &entry, const QString &destPath)>;
    using BlockWrittenEvent = std::function<void(TCustomExtractor &sender, const TFileEntry &entry, qint64 bytes)>;

    QString ClassName() const override { return QStringLiteral("TCustomExtractor"); }

    // Extracts every accepted entry below ExtractPath; opens the archive when
    // needed and leaves it open.
    void ExtractFiles();
    // The file and folder entries of the archive, in order (the parts of a
    // file in later segments are not listed again).
    std::vector<TFileEntry> ListFiles();
    // Reads and checks every entry and every block up to the end of the data,
    // writing nothing: flags and sizes that no writer makes, blocks of any
    // entry (also of one whose size says it has none), an entry that runs
    // past the end of the data. Faults of an entry go through the error
    // policy. Then the header's totals are compared with the entries and
    // bytes after the end of the data are looked for; those faults raise
    // EArchiver (DamagedTotals, TrailingData).
    void CheckFiles();

    QString ExtractPath() const { return m_extractPath; }
    void SetExtractPath(const QString &value) { m_extractPath = value; }
    TRestoreAction RestoreAction() const { return m_restoreAction; }
    void SetRestoreAction(TRestoreAction value) { m_restoreAction = value; }

    // Whether extracted files are on disk before they are reported (true);
    // false only for throwaway extractions.
    bool SyncPlacedFiles() const { return m_syncPlacedFiles; }
    void SetSyncPlacedFiles(bool value) { m_syncPlacedFiles = value; }

    ExtractFileEvent OnExtractFile;
    FileExtractedEvent OnFileExtracted;
    // A block of an entry's data has been written (its bytes as unpacked:
    // extracted to its file, or read from its file into the archive), for
    // progress within a large file.
    BlockWrittenEvent OnBlockWritten;

protected:
    std::unique_ptr<TMessages> CreateMessages() override;
    void FinishOperation() override;
    void TransformBlock(BlockJob &job) override;

    // Walks the entries from the first segment on; visit must consume the
    // entry's data with SkipFileData or the reading below. segmentEnd, when
    // given, is called at the end of each segment's data.
    void WalkEntries(const std::function<void(TFileEntry &entry)> &visit, const std::function<void()> &segmentEnd = {});
    TFileEntry ReadEntry();
    void SkipFileData(const TFileEntry &entry);
    // After a failure inside a file: steps over the rest of its data.
    void SkipRestOfFile();

    // Where an entry goes with oRestorePath: its stored folders, always
    // below ExtractPath (drive, root, network prefix, "." and ".." dropped).
    static QStringList RestoredFolders(const QString &storedName);

private:
    // A file whose blocks are on their way: read here, transformed on the
    // pipeline, written to its temporary file in order.
    struct ReadingFile {
        TFileEntry entry;
        std::uint64_t number = 0;
        bool emptyFolder = false;
        bool strict = false; // checking: blocks are read whatever the sizes say
        int fd = -1;         // the temporary file, -1 when only checking
        QByteArray temporary;
        QByteArray destination;
        QByteArray folder;
        QString destFile;
        QString destFolder;        // as given to OnFileExtracted
        QStringList linkedFolders; // folders to make real at placing (links on the way)
        mode_t mode = 0;
        bool chmodNeeded = false;
        qint64 written = 0;
        int blocksSubmitted = 0;
        int blocksDone = 0;
        bool allSubmitted = false;
        bool reported = false;          // its failure went through the error policy
        std::exception_ptr failure;     // found in its blocks
        std::exception_ptr lateFailure; // found while reading it, after its blocks so far
    };
    struct Placing {
        TFileEntry entry;
        QString destFile;
        QString destFolder;
    };
    // Sums of the entries of one segment, and of the whole archive.
    struct Sums {
        std::int32_t count = 0;
        double size = 0;
        double stored = 0;
    };

    void ExtractEntry(const TFileEntry &entry, const QString &destFolder, const QStringList *folders);
    bool ShouldWrite(const TFileEntry &entry, const QString &destFile, const struct stat *existing);
    void MarkPiece(const TFileEntry &piece);
    // Opens the next segment and reads the entry that continues the file.
    TFileEntry NextPiece(const TFileEntry &entry);
    [[noreturn]] void RaiseCorrupt(const TFileEntry &entry);
    [[noreturn]] void RaiseDamaged(const TFileEntry &entry);

    ReadingFile &QueueFile(const TFileEntry &entry);
    // Reads the file's blocks into the pipeline; faults found here raise.
    void SubmitBlocks(ReadingFile &file);
    // Reads a file's data, handling a fault of the reading in the file's
    // turn; true when its data was read to its end.
    void ReadData(ReadingFile &file);
    ReadingFile &Find(std::uint64_t number);
    void ConsumeBlock();
    void ConsumeAll();
    void FinishReadyFiles();
    void FinishFile(ReadingFile &file);
    void CommitBatch(bool reportFailures = true);
    // Ends the operation's extraction after a failure: files in flight are
    // dropped, finished ones placed.
    void AbandonInFlight();
    bool IsPending(const QByteArray &destination) const;
    // Folders known to be real folders in this operation.
    bool MakeFolder(const QString &folder);
    void CheckEntryShape(const TFileEntry &entry, qint64 entryStart);
    // A stored date (local days) as milliseconds since the epoch.
    std::optional<qint64> StampOf(double days);

    QString m_extractPath;
    TRestoreAction m_restoreAction = raAsk;
    // The piece of the file being read: where its data ends in the current
    // segment and whether the file ends there.
    qint64 m_pieceEnd = 0;
    bool m_pieceComplete = true;
    TFileEntry m_pieceEntry;

    std::deque<ReadingFile> m_reading;
    std::uint64_t m_nextFileNumber = 0;
    ExtractionBatch m_batch;
    std::unordered_map<std::size_t, Placing> m_placing;
    std::size_t m_nextTag = 0;
    QSet<QString> m_madeFolders;
    mode_t m_umask = 022;
    bool m_checking = false;
    bool m_abandoning = false;
    bool m_syncPlacedFiles = true;
    std::map<qint64, qint64> m_utcOffsets; // local hour -> offset from UTC, in ms
    std::map<int, Sums> m_segmentSums;
    Sums m_archiveSums;
};

} // namespace orvo
