#include "archive/TCustomArchiver.h"

#include "archive/ArchiveFileInfo.h"
#include "archive/ArchiveFormat.h"
#include "archive/BlockChecksum.h"
#include "archive/TArchMessages.h"
#include "ui/Abort.h"
#include "platform/PathNames.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cstring>

namespace orvo {

namespace {

// Paths are compared as Windows does: without regard to case, "\" and "/"
// alike.
QString comparable(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p.toLower();
}

QString withBackslashes(QString path)
{
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

} // namespace

std::unique_ptr<TMessages> TCustomArchiver::CreateMessages()
{
    return std::make_unique<TArchMessages>();
}

void TCustomArchiver::SetMaxSegmentSize(qint64 value)
{
    if (value > 0 && value < 3 * qint64(BlockSize()))
        throw EArchiver(Msg(QStringLiteral("MaxSegmentSizeTooSmall")));
    m_maxSegmentSize = value < 0 ? 0 : value;
}

qint64 TCustomArchiver::FreeSpace(const QString &folder) const
{
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool TCustomArchiver::EncryptsFiles() const
{
    return Options().contains(oEncryptFiles) || (m_header.Flags & afCrypted);
}

// ---------------------------------------------------------------------------
// Creation

void TCustomArchiver::CreateArchive()
{
    const QString fileName = FileName();
    m_header = TArchiveHeader();
    m_header.SegmentNumber = 1;
    m_header.BlockSize = BlockSize();
    m_header.Version = 1;
    m_header.ArchiveId = tickCount();
    m_header.Flags = afFinalSegment;
    if (Options().contains(oCompress))
        m_header.Flags |= afCompressed;
    if (Options().contains(oCreateSolidArchives))
        m_header.Flags |= afSolid;
    if (Options().contains(oCrypt)) {
        m_header.Flags |= afCrypted;
        EnsurePassword(true); // asked now, before the file exists
    }
    m_header.DataEnd = m_header.Size();

    ForceDirectories(ExtractFileDir(fileName));
    auto stream = std::make_unique<QFile>(fileName);
    if (!stream->open(QIODevice::ReadWrite | QIODevice::NewOnly))
        throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {fileName}));
    m_stream = std::move(stream);
    m_readOnly = false;
    WriteHeader();
}

void TCustomArchiver::StartOperation(TOperation operation)
{
    TCustomExtractor::StartOperation(operation);
    if (operation == opAdd && m_nesting == 1) {
        try {
            GoToLastSegment(); // additions go to the end of the archive
        } catch (...) {
            FinishOperation();
            throw;
        }
    }
}

// ---------------------------------------------------------------------------
// Names

QString TCustomArchiver::StoredName(const QString &path) const
{
    switch (m_pathStorage) {
    case psNone:
        return ExtractFileName(path);
    case psWhole:
        return withBackslashes(path);
    case psRelative:
        break;
    }
    if (m_baseFolder.isEmpty())
        return ExtractFileName(path);
    QString base = m_baseFolder;
    if (Options().contains(oIncludeStartingDirectory))
        base = ExtractFilePath(ExcludeTrailingPathDelimiter(m_baseFolder));
    if (comparable(path).startsWith(comparable(base)))
        return withBackslashes(path.mid(base.size()));
    return withBackslashes(path);
}

// ---------------------------------------------------------------------------
// Adding

void TCustomArchiver::AddFile(const QString &fileName)
{
    if (CheckBusy())
        return;
    Operation operation(*this, opAdd);
    DoAddFile(fileName);
}

bool TCustomArchiver::DoAddFile(const QString &fileName)
{
    if (IsReadOnly())
        throw EArchiver(Msg(QStringLiteral("ArchiveIsReadOnly")));
    const bool folderEntry = ExtractFileName(fileName) == QLatin1String(".");
    const QFileInfo info(fileName);
    // Only a file (or a link to one) has bytes to store: a pipe, socket or
    // device would block the reading or never end.
    if (!folderEntry && !info.isFile())
        return false;

    TFileEntry entry;
    entry.Name = StoredName(fileName);
    entry.Segment = std::uint16_t(m_header.SegmentNumber);
    // Names are stored in Windows-1252; a character it lacks would be stored
    // as "?", and the entry would come out under another name, perhaps that
    // of another file. Such a name goes through the error policy.
    const bool storable = isRepresentableInWindows1252(entry.Name);
    if (folderEntry) {
        const QString folder = ExtractFileDir(fileName);
        entry.Attributes = fileAttributes(folder);
        entry.DateTime = fileDateTime(folder);
        entry.Flags = efEmptyFolder | efComplete;
        if (!storable) {
            try {
                throw EArchiver(Msg(QStringLiteral("NameNotStorable"), {fileName}));
            } catch (const EArchiver &error) {
                HandleError(error, entry);
            }
            return true;
        }
        AppendEntry(entry);
        return true;
    }
    entry.Attributes = fileAttributes(fileName);
    entry.DateTime = fileDateTime(fileName);
    entry.Flags = efFile;
    // The size shown by the error policy, also for a file refused below.
    entry.Size = std::int32_t(qMin<qint64>(info.size(), kMaxFileSize));
    const TArchiveHeader saved = m_header;
    try {
        if (!storable)
            throw EArchiver(Msg(QStringLiteral("NameNotStorable"), {fileName}));
        if (info.size() > kMaxFileSize)
            throw EArchiver(Msg(QStringLiteral("TooLargeFile"), {fileName}));
        entry.Size = std::int32_t(info.size());
        bool accept = true;
        if (OnAddFile)
            OnAddFile(*this, entry, accept);
        if (!accept)
            return true;
        // Linux has no share modes: other programs may write the file
        // meanwhile, and the entry takes the bytes actually read.
        QFile source(fileName);
        if (!source.open(QIODevice::ReadOnly))
            throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {fileName}));
        if (EncryptsFiles() && entry.Size > 0)
            EnsurePassword(true); // before anything is written, so a cancel leaves no trace
        AppendFile(entry, source);
        if (OnFileAdded)
            OnFileAdded(*this, entry);
    } catch (const EAbort &) {
        m_writingFile = false;
        if (m_header.SegmentNumber == saved.SegmentNumber)
            m_header = saved;
        throw;
    } catch (const std::exception &error) {
        // The header on disk still ends before the failed file.
        m_writingFile = false;
        if (m_header.SegmentNumber == saved.SegmentNumber)
            m_header = saved;
        HandleError(error, entry);
    }
    return true;
}

void TCustomArchiver::AppendEntry(TFileEntry &entry)
{
    Seek(m_header.DataEnd);
    CheckSegmentRoom(kEntryFixedSize + entry.Name.size(), nullptr, 0);
    entry.Segment = std::uint16_t(m_header.SegmentNumber);
    entry.EntryOffset = std::int32_t(Position());
    const QByteArray bytes = serializeEntry(entry);
    WriteAll(bytes.constData(), bytes.size());
    m_header.DataEnd = std::int32_t(Position());
    ++m_header.ArchiveTotals.FileCount;
    ++m_header.SegmentTotals.FileCount;
    WriteHeader();
}

void TCustomArchiver::AppendFile(TFileEntry &entry, QFile &source)
{
    Seek(m_header.DataEnd);
    // Room for the entry and a first block, so that a file starts in the
    // segment that holds its entry.
    CheckSegmentRoom(kEntryFixedSize + entry.Name.size() + kBlockHeaderSize + qMin<qint64>(entry.Size, 1024) + 16,
                     nullptr, 0);
    entry.Segment = std::uint16_t(m_header.SegmentNumber);
    entry.EntryOffset = std::int32_t(Position());
    QByteArray bytes = serializeEntry(entry);
    WriteAll(bytes.constData(), bytes.size());
    m_segmentDataStart = Position();
    if (EncryptsFiles())
        entry.Flags |= efCrypted;
    m_writingFile = true;

    const int blockSize = m_header.BlockSize;
    const bool compress = m_header.Flags & afCompressed;
    std::uint8_t *in = m_buffer1.data();
    std::uint8_t *out = m_buffer2.data();
    const int capacity = BlockBufferSize();
    qint64 remaining = entry.Size;
    qint64 done = 0;
    while (remaining > 0) {
        const qint64 n = source.read(reinterpret_cast<char *>(in), qMin<qint64>(blockSize, remaining));
        if (n < 0)
            throw EArchiver(Msg(QStringLiteral("ReadError"), {source.fileName()}));
        if (n == 0)
            break; // the file became shorter meanwhile
        int length = int(n);
        const std::uint8_t *payloadIn = in;
        bool compressed = false;
        if (compress) {
            int outLength = capacity;
            if (!CompressBlock(in, length, out, outLength))
                throw EArchiverCompress(Msg(QStringLiteral("CouldNotCompressBlock")));
            compressed = outLength < length;
            if (compressed) {
                payloadIn = out;
                length = outLength;
            }
        }
        std::uint8_t *payload = const_cast<std::uint8_t *>(payloadIn);
        const std::uint32_t check = BlockCheck(payload, std::size_t(length));
        int stored = length;
        if (entry.IsEncrypted()) {
            EnsurePassword(true);
            EncryptBlock(payload, length, stored);
        }
        CheckSegmentRoom(kBlockHeaderSize + stored, &entry, done);
        std::uint8_t blockHeader[kBlockHeaderSize];
        const std::int32_t storedLength = compressed ? stored : -stored;
        for (int i = 0; i < 4; ++i) {
            blockHeader[i] = std::uint8_t(std::uint32_t(storedLength) >> (8 * i));
            blockHeader[4 + i] = std::uint8_t(check >> (8 * i));
        }
        WriteAll(blockHeader, kBlockHeaderSize);
        WriteAll(payload, stored);
        const qint64 occupied = qint64(stored) + kBlockHeaderSize;
        entry.CompressedSize += std::int32_t(occupied);
        entry.SegmentStoredSize += std::int32_t(occupied);
        entry.SegmentSize += std::int32_t(n);
        m_header.SegmentTotals.Size += double(n);
        m_header.SegmentTotals.CompressedSize += double(occupied);
        remaining -= n;
        done += n;
        ui().processEvents();
    }
    entry.Size = std::int32_t(done);
    m_header.DataEnd = std::int32_t(Position());
    entry.Flags |= efComplete;
    Seek(entry.EntryOffset);
    bytes = serializeEntry(entry);
    WriteAll(bytes.constData(), bytes.size());
    m_writingFile = false;
    ++m_header.ArchiveTotals.FileCount;
    ++m_header.SegmentTotals.FileCount;
    m_header.ArchiveTotals.Size += double(entry.Size);
    m_header.ArchiveTotals.CompressedSize += double(entry.CompressedSize);
    WriteHeader();
}

// ---------------------------------------------------------------------------
// Segments

void TCustomArchiver::CheckSegmentRoom(qint64 bytes, TFileEntry *file, qint64 sourceDone)
{
    if (Options().contains(oNoSpanning))
        return;
    const qint64 end = Position() + bytes;
    // A segment that holds nothing but its header (and the file's entry)
    // takes the bytes anyway, or no segment could ever take them.
    const bool emptySegment = file ? Position() <= m_segmentDataStart : Position() <= GetHeaderSize();
    if (m_maxSegmentSize > 0 && end > m_maxSegmentSize && !emptySegment) {
        StartNextSegment(file, sourceDone);
        return;
    }
    if (end <= StreamSize())
        return; // no growth
    const qint64 free = FreeSpace(ExtractFileDir(m_stream->fileName()));
    if (free >= 0 && free - 65536 < end - StreamSize())
        StartNextSegment(file, sourceDone);
}

QString TCustomArchiver::AskNewPlace(int segment)
{
    for (;;) {
        const std::optional<QString> folder = AskText(
            Msg(QStringLiteral("SystemMessage")),
            Msg(QStringLiteral("SelectNewPlace"), {QString::number(segment), FileName()}), false);
        if (!folder || folder->trimmed().isEmpty())
            Abort();
        const QString place = folder->trimmed();
        if (ForceDirectories(place) && FreeSpace(place) >= m_minFreeSpace)
            return place;
        ShowMessageBox(DialogKind::Warning, Msg(QStringLiteral("NotEnoughFreeSpaceOn"), {place}));
    }
}

void TCustomArchiver::StartNextSegment(TFileEntry *file, qint64 sourceDone)
{
    // End the current segment: the piece of the file written so far, the
    // header without the last-segment flag.
    if (file) {
        const qint64 end = Position();
        Seek(file->EntryOffset);
        const QByteArray bytes = serializeEntry(*file);
        WriteAll(bytes.constData(), bytes.size());
        m_header.DataEnd = std::int32_t(end);
    }
    m_header.Flags &= ~afFinalSegment;
    WriteHeader();
    const QString currentFolder = ExtractFileDir(m_stream->fileName());
    m_stream.reset();

    const int segment = m_header.SegmentNumber + 1;
    if (segment > 0xFFFF)
        throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {SegmentPath(segment)}));
    if (FreeSpace(currentFolder) >= 0 && FreeSpace(currentFolder) < m_minFreeSpace)
        m_segmentFolders[segment] = AskNewPlace(segment);
    const QString path = SegmentPath(segment);
    auto stream = std::make_unique<QFile>(path);
    if (!stream->open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {path}));
    m_stream = std::move(stream);
    m_header.SegmentNumber = segment;
    m_header.SegmentTotals = TArchiveTotals();
    m_header.Flags |= afFinalSegment;
    m_header.DataEnd = m_header.Size();
    WriteHeader();
    if (file) {
        // The file goes on in a new entry of the new segment.
        file->Segment = std::uint16_t(segment);
        file->StartOffset = std::int32_t(sourceDone);
        file->SegmentSize = 0;
        file->SegmentStoredSize = 0;
        file->EntryOffset = std::int32_t(Position());
        const QByteArray bytes = serializeEntry(*file);
        WriteAll(bytes.constData(), bytes.size());
        m_segmentDataStart = Position();
    }
}

// ---------------------------------------------------------------------------
// Folders

bool TCustomArchiver::AddDirectory(const QString &folder)
{
    if (CheckBusy())
        return true;
    Operation operation(*this, opAdd);
    if (IsReadOnly())
        throw EArchiver(Msg(QStringLiteral("ArchiveIsReadOnly")));
    QString base = folder;
    if (!base.isEmpty() && !isPathSeparator(base.back()))
        base += QLatin1Char('/');
    if (!QFileInfo(folder).isDir())
        return true;
    m_baseFolder = base;
    struct Forget {
        QString &base;
        ~Forget() { base.clear(); }
    } forget{m_baseFolder};
    bool stopped = false;
    AddFolderContents(ExcludeTrailingPathDelimiter(folder), stopped);
    return !stopped;
}

bool TCustomArchiver::AddFolderContents(const QString &folder, bool &stopped)
{
    bool found = false;
    QDir dir(folder);
    const QStringList filters{m_filter == QLatin1String("*.*") ? QStringLiteral("*") : m_filter};
    // Files and links to files; a link to nothing is no file (taken for one,
    // it would end the addition as a file that vanished), nor are pipes,
    // sockets and devices.
    const QFileInfoList files =
        dir.entryInfoList(filters, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString archive = QFileInfo(FileName()).absoluteFilePath();
    for (const QFileInfo &file : files) {
        if (file.isDir())
            continue;
        const QString path = joinPath(folder, file.fileName());
        if (QFileInfo(path).absoluteFilePath() == archive || path == FileName())
            continue; // never the archive itself
        found = true;
        if (!DoAddFile(path)) {
            stopped = true;
            return true;
        }
    }
    if (Options().contains(oRecurseFolders)) {
        const QFileInfoList subfolders =
            dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
        for (const QFileInfo &sub : subfolders) {
            found = true;
            AddFolderContents(joinPath(folder, sub.fileName()), stopped);
            if (stopped)
                return true;
        }
    }
    if (!found && Options().contains(oStoreEmptyFolders))
        DoAddFile(joinPath(folder, QStringLiteral(".")));
    return found;
}

} // namespace orvo
