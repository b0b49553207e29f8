#pragma once

#include "archive/TCustomExtractor.h"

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

    AddFileEvent OnAddFile;
    FileAddedEvent OnFileAdded;

    // Files this size or larger do not fit the format's 32-bit sizes.
    static constexpr qint64 kMaxFileSize = 0x7FFFFFFF;

protected:
    std::unique_ptr<TMessages> CreateMessages() override;
    void CreateArchive() override;
    void StartOperation(TOperation operation) override;
    // Free bytes of the drive that holds the folder.
    virtual qint64 FreeSpace(const QString &folder) const;

    // The name stored for a path by PathStorage.
    QString StoredName(const QString &path) const;

private:
    // False when the file does not exist.
    bool DoAddFile(const QString &fileName);
    bool AddFolderContents(const QString &folder, bool &stopped);
    void AppendFile(TFileEntry &entry, QFile &source);
    void AppendEntry(TFileEntry &entry);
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
    QString m_baseFolder;        // folder being added, with a trailing separator
    qint64 m_segmentDataStart = 0; // first byte after the header and the piece's entry
};

} // namespace orvo
