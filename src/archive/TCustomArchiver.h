#pragma once

#include "archive/TCustomExtractor.h"

#include <deque>

namespace orvo {

// Writing side of the archive component: creating archives, adding files and
// folder trees, spreading an archive over segments.
class TCustomArchiver : public TCustomExtractor {
public:
    using AddFileEvent = std::function<void(TCustomArchiver &sender, TFileEntry &entry, bool &accept)>;
    using FileAddedEvent = std::function<void(TCustomArchiver &sender, const TFileEntry &entry)>;

    QString ClassName() const override { return QStringLiteral("TCustomArchiver"); }

    // Adds one file, or for a path whose last element is "." an empty-folder
    // entry for the folder before it. A path that does not exist adds nothing.
    void AddFile(const QString &fileName);
    // Adds every file of a folder tree; false when it stopped early because a
    // file vanished.
    bool AddDirectory(const QString &folder);

    TAddMode AddMode() const { return m_addMode; }
    void SetAddMode(TAddMode value) { m_addMode = value; }
    TCompressionLevel CompressionLevel() const { return m_compressionLevel; }
    void SetCompressionLevel(TCompressionLevel value) { m_compressionLevel = value; }
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &value) { m_filter = value; }
    qint64 MaxSegmentSize() const { return m_maxSegmentSize; }
    // 0, or at least three blocks; a smaller value raises MaxSegmentSizeTooSmall.
    void SetMaxSegmentSize(qint64 value);
    qint64 MinFreeSpace() const { return m_minFreeSpace; }
    void SetMinFreeSpace(qint64 value) { m_minFreeSpace = value; }
    TPathStorage PathStorage() const { return m_pathStorage; }
    void SetPathStorage(TPathStorage value) { m_pathStorage = value; }

    // A file that AddDirectory never adds, as it never adds the archive
    // itself: the file that the archive being written will replace.
    void SetExcludedFile(const QString &path) { m_excludedFile = path; }

    AddFileEvent OnAddFile;
    FileAddedEvent OnFileAdded;

    // Files larger than this do not fit the format's 32-bit sizes.
    static constexpr qint64 kMaxFileSize = 0x7FFFFFFF;
    // The format's offsets are signed 32-bit numbers: no archive (segment)
    // reaches past this.
    static constexpr qint64 kMaxArchiveSize = 0x7FFFFFFF;
    // The most bytes an entry of a file can take: its entry and its blocks,
    // each stored raw at worst, with the cipher's padding and count byte.
    static qint64 WorstCaseEntrySize(qint64 nameLength, qint64 size, int blockSize, bool encrypted);
    // The most bytes that adding these files and folders (each as AddFile or
    // AddDirectory would add it) can take, with the current settings.
    qint64 WorstCaseAddition(const QStringList &paths) const;

protected:
    std::unique_ptr<TMessages> CreateMessages() override;
    void CreateArchive() override;
    void StartOperation(TOperation operation) override;
    void FinishOperation() override;
    void TransformBlock(BlockJob &job) override;
    // Free bytes of the drive that holds the folder; -1 when unknown.
    virtual qint64 FreeSpace(const QString &folder) const;
    // Where the data of an archive must end (lowered by tests).
    virtual qint64 MaxArchiveSize() const { return kMaxArchiveSize; }

    // The name stored for a path by PathStorage.
    QString StoredName(const QString &path) const;

private:
    // A file on its way into the archive: its blocks are read and handed to
    // the pipeline as they come, and written out in order. Failures are kept
    // and go through the error policy when the file's turn comes, so that the
    // files before it are added first, as they would be one at a time.
    struct PendingFile {
        TFileEntry entry;
        std::uint64_t number = 0;
        qint64 worstCase = 0;  // the room reserved for it
        qint64 sizeShown = -1; // the size the error policy shows
        int blocksSubmitted = 0;
        int blocksWritten = 0;
        bool allSubmitted = false;
        bool started = false;  // its entry is written
        bool finished = false; // entry, blocks and header written in one go
        bool emptyFolder = false;
        qint64 sourceDone = 0;
        TArchiveHeader saved; // the header before it
        std::exception_ptr failure;
    };

    // False when the file does not exist.
    bool DoAddFile(const QString &fileName);
    bool AddFolder(const QString &folder);
    bool AddFolderContents(const QString &folder, bool &stopped);
    PendingFile &QueueFile(const TFileEntry &entry);
    void QueueFailure(const TFileEntry &entry, std::exception_ptr failure, qint64 sizeShown = -1);
    void SubmitBlocks(PendingFile &file, QFile &source);
    // Writes the oldest transformed block, finishing the files before it.
    void WriteNextBlock();
    void WriteBlock(PendingFile &file, BlockJob &job);
    void FinishReadyFiles();
    void FinishFile(PendingFile &file);
    // Writes everything queued; the archive then holds every file added.
    void FlushAdditions();
    void AppendEntry(TFileEntry &entry);
    // Whether `bytes` written at `at` fit the current segment, as
    // CheckSegmentRoom would decide it there.
    bool SegmentRoomFor(qint64 at, qint64 bytes, bool emptySegment);
    qint64 KnownFreeSpace(qint64 needed);
    // Makes sure the next `bytes` fit the current segment, starting the next
    // segment when they do not; `file` is the entry being written, if any.
    void CheckSegmentRoom(qint64 bytes, TFileEntry *file, qint64 sourceDone);
    void StartNextSegment(TFileEntry *file, qint64 sourceDone);
    QString AskNewPlace(int segment);
    bool EncryptsFiles() const;

    TAddMode m_addMode = amAdd;
    TCompressionLevel m_compressionLevel = clNormal;
    QString m_filter = QStringLiteral("*.*");
    qint64 m_maxSegmentSize = 0;
    qint64 m_minFreeSpace = 1048576;
    TPathStorage m_pathStorage = psRelative;
    QString m_baseFolder;          // folder being added, with a trailing separator
    qint64 m_segmentDataStart = 0; // first byte after the header and the piece's entry
    QString m_excludedFile;
    std::deque<PendingFile> m_pending;
    std::uint64_t m_nextFileNumber = 0;
    qint64 m_pendingWorstCase = 0; // room reserved by the pending files
    // Free space is asked once and then counted down by the bytes written,
    // asked again near the limit or after 64 MiB.
    QString m_freeFolder;
    qint64 m_freeAtQuery = -1;
    qint64 m_sizeAtQuery = 0;
    bool m_freeKnown = false;
};

} // namespace orvo
