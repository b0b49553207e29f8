#pragma once

#include "archive/TArchiverRoot.h"

namespace orvo {

// Reading side of the archive component: walking the entries, reading and
// checking the blocks, and extraction below ExtractPath.
class TCustomExtractor : public TArchiverRoot {
public:
    using ExtractFileEvent =
        std::function<void(TCustomExtractor &sender, const TFileEntry &entry, QString &destPath, bool &accept)>;
    using FileExtractedEvent =
        std::function<void(TCustomExtractor &sender, const TFileEntry &entry, const QString &destPath)>;

    QString ClassName() const override { return QStringLiteral("TCustomExtractor"); }

    // Extracts every accepted entry below ExtractPath; opens the archive when
    // needed and leaves it open.
    void ExtractFiles();
    // The file and folder entries of the archive, in order (the parts of a
    // file in later segments are not listed again).
    std::vector<TFileEntry> ListFiles();
    // Reads and checks every block of every file, writing nothing; faults go
    // through the error policy.
    void CheckFiles();

    QString ExtractPath() const { return m_extractPath; }
    void SetExtractPath(const QString &value) { m_extractPath = value; }
    TRestoreAction RestoreAction() const { return m_restoreAction; }
    void SetRestoreAction(TRestoreAction value) { m_restoreAction = value; }

    ExtractFileEvent OnExtractFile;
    FileExtractedEvent OnFileExtracted;

protected:
    std::unique_ptr<TMessages> CreateMessages() override;

    // Walks the entries from the first segment on; visit must consume the
    // entry's data with ReadFileData or SkipFileData.
    void WalkEntries(const std::function<void(TFileEntry &entry)> &visit);
    TFileEntry ReadEntry();
    // Reads, checks and decodes the file's blocks, following it into later
    // segments; destination may be null to check only.
    void ReadFileData(const TFileEntry &entry, QFileDevice *destination);
    void SkipFileData(const TFileEntry &entry);
    // After a failure inside a file: steps over the rest of its data.
    void SkipRestOfFile();

    // Where an entry goes with oRestorePath: its stored folders, always
    // below ExtractPath (drive, root, network prefix, "." and ".." dropped).
    static QStringList RestoredFolders(const QString &storedName);

private:
    void ExtractEntry(const TFileEntry &entry, const QString &destFolder, const QStringList *folders);
    bool ShouldWrite(const TFileEntry &entry, const QString &destFile);
    void MarkPiece(const TFileEntry &piece);
    // Opens the next segment and reads the entry that continues the file.
    TFileEntry NextPiece(const TFileEntry &entry);
    [[noreturn]] void RaiseCorrupt(const TFileEntry &entry);

    QString m_extractPath;
    TRestoreAction m_restoreAction = raAsk;
    // The piece of the file being read: where its data ends in the current
    // segment and whether the file ends there.
    qint64 m_pieceEnd = 0;
    bool m_pieceComplete = true;
    TFileEntry m_pieceEntry;
};

} // namespace orvo
