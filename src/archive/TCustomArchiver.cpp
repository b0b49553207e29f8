#include "archive/TCustomArchiver.h"

#include "archive/ArchiveFileInfo.h"
#include "archive/ArchiveFormat.h"
#include "archive/BlockChecksum.h"
#include "archive/TArchMessages.h"
#include "platform/PathNames.h"
#include "platform/TextCodec.h"
#include "ui/Abort.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/statvfs.h>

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
    struct statvfs info {};
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

qint64 TCustomArchiver::KnownFreeSpace(qint64 needed)
{
    // Asking the system for every block that grows the archive costs more
    // than the block: the answer is counted down by what was written since,
    // and asked again when it gets near what is needed or is 64 MiB old.
    constexpr qint64 kSlack = 16 << 20;
    constexpr qint64 kAskAgainAfter = 64 << 20;
    const QString folder = ExtractFileDir(m_stream->fileName());
    const qint64 size = StreamSize();
    const qint64 grown = size - m_sizeAtQuery;
    if (m_freeKnown && folder == m_freeFolder && grown >= 0 && grown < kAskAgainAfter) {
        if (m_freeAtQuery < 0)
            return -1;
        const qint64 estimate = m_freeAtQuery - grown;
        if (estimate - 65536 - kSlack >= needed)
            return estimate;
    }
    m_freeFolder = folder;
    m_freeAtQuery = FreeSpace(folder);
    m_sizeAtQuery = size;
    m_freeKnown = true;
    return m_freeAtQuery;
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

qint64 TCustomArchiver::WorstCaseEntrySize(qint64 nameLength, qint64 size, int blockSize, bool encrypted)
{
    if (blockSize < 1)
        blockSize = 65536;
    const qint64 blocks = (size + blockSize - 1) / blockSize;
    // A block is kept compressed only when that is shorter, so at worst it
    // holds its bytes as they are, with up to 7 bytes of padding and the
    // count byte when enciphered.
    return kEntryFixedSize + nameLength + size + blocks * (kBlockHeaderSize + (encrypted ? 8 : 0));
}

qint64 TCustomArchiver::WorstCaseAddition(const QStringList &paths) const
{
    const int blockSize = m_header.BlockSize > 0 ? m_header.BlockSize : BlockSize();
    const bool encrypted = EncryptsFiles();
    qint64 total = 0;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            // Names are stored relative to the folder; the whole path is a
            // bound for them. Every folder may get an empty-folder entry.
            QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            total += WorstCaseEntrySize(path.size() + 2, 0, blockSize, false);
            while (it.hasNext()) {
                const QFileInfo file = it.nextFileInfo();
                if (file.isDir())
                    total += WorstCaseEntrySize(file.filePath().size() + 2, 0, blockSize, false);
                else if (file.isFile())
                    total += WorstCaseEntrySize(file.filePath().size(), file.size(), blockSize, encrypted);
            }
        } else if (info.isFile()) {
            total += WorstCaseEntrySize(info.fileName().size(), info.size(), blockSize, encrypted);
        }
    }
    return total;
}

void TCustomArchiver::AddFile(const QString &fileName)
{
    if (CheckBusy())
        return;
    Operation operation(*this, opAdd);
    DoAddFile(fileName);
    FlushAdditions();
}

void TCustomArchiver::FinishOperation()
{
    if (m_nesting == 1 && m_operation == opAdd) {
        // An operation that ends early leaves its unwritten files out; the
        // header on disk describes the last file completed.
        m_pipeline.reset();
        m_pending.clear();
        m_pendingWorstCase = 0;
        m_writingFile = false;
        m_freeKnown = false;
    }
    TCustomExtractor::FinishOperation();
}

TCustomArchiver::PendingFile &TCustomArchiver::QueueFile(const TFileEntry &entry)
{
    PendingFile file;
    file.entry = entry;
    file.number = m_nextFileNumber++;
    m_pending.push_back(std::move(file));
    return m_pending.back();
}

void TCustomArchiver::QueueFailure(const TFileEntry &entry, std::exception_ptr failure, qint64 sizeShown)
{
    PendingFile &file = QueueFile(entry);
    file.failure = std::move(failure);
    file.sizeShown = sizeShown;
    file.allSubmitted = true;
    FinishReadyFiles();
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
            QueueFailure(entry, std::make_exception_ptr(EArchiver(Msg(QStringLiteral("NameNotStorable"), {fileName}))));
            return true;
        }
        const qint64 worstCase = WorstCaseEntrySize(entry.Name.size(), 0, m_header.BlockSize, false);
        if (m_header.DataEnd + m_pendingWorstCase + worstCase > MaxArchiveSize()) {
            QueueFailure(
                entry,
                std::make_exception_ptr(EArchiver(Msg(QStringLiteral("ArchiveTooLarge"), {FileName(), fileName}))));
            return true;
        }
        PendingFile &file = QueueFile(entry);
        file.emptyFolder = true;
        file.allSubmitted = true;
        file.worstCase = worstCase;
        m_pendingWorstCase += worstCase;
        FinishReadyFiles();
        return true;
    }
    entry.Attributes = fileAttributes(fileName);
    entry.DateTime = fileDateTime(fileName);
    entry.Flags = efFile;
    const qint64 size = info.size();
    // The entry's size field holds at most 2 GiB - 1; the error policy shows
    // the real size of a larger file.
    entry.Size = std::int32_t(qMin<qint64>(size, kMaxFileSize));
    if (!storable) {
        QueueFailure(entry, std::make_exception_ptr(EArchiver(Msg(QStringLiteral("NameNotStorable"), {fileName}))),
                     size);
        return true;
    }
    if (size > kMaxFileSize) {
        QueueFailure(entry, std::make_exception_ptr(EArchiver(Msg(QStringLiteral("TooLargeFile"), {fileName}))), size);
        return true;
    }
    // Refused before anything is written when the archive could not hold
    // it: its offsets would pass the 32-bit limit and no reader could find
    // the entries after it.
    const bool encrypted = EncryptsFiles();
    const qint64 worstCase = WorstCaseEntrySize(toWindows1252(entry.Name).size(), size, m_header.BlockSize, encrypted);
    if (m_header.DataEnd + m_pendingWorstCase + worstCase > MaxArchiveSize()) {
        QueueFailure(
            entry, std::make_exception_ptr(EArchiver(Msg(QStringLiteral("ArchiveTooLarge"), {FileName(), fileName}))));
        return true;
    }
    bool accept = true;
    if (OnAddFile)
        OnAddFile(*this, entry, accept);
    if (!accept)
        return true;
    // Linux has no share modes: other programs may write the file
    // meanwhile, and the entry takes the bytes actually read.
    QFile source(fileName);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        QueueFailure(entry, std::make_exception_ptr(EArchiver(Msg(QStringLiteral("CannotCreateFile"), {fileName}))));
        return true;
    }
    if (encrypted && entry.Size > 0)
        EnsurePassword(true); // before anything is written, so a cancel leaves no trace
    if (encrypted)
        entry.Flags |= efCrypted;
    PendingFile &file = QueueFile(entry);
    file.worstCase = worstCase;
    m_pendingWorstCase += worstCase;
    SubmitBlocks(file, source);
    return true;
}

void TCustomArchiver::SubmitBlocks(PendingFile &pending, QFile &source)
{
    const std::uint64_t number = pending.number;
    const qint64 size = pending.entry.Size;
    const bool encrypted = pending.entry.IsEncrypted();
    const int blockSize = m_header.BlockSize;
    const bool compress = m_header.Flags & afCompressed;
    BlockPipeline &pipeline = Pipeline();
    qint64 remaining = size;
    bool first = true;
    // `pending` may move while blocks are written (the queue is a deque
    // whose front is removed), so it is looked up by number.
    auto self = [&]() -> PendingFile & { return m_pending[std::size_t(number - m_pending.front().number)]; };
    while (remaining > 0) {
        while (pipeline.Full())
            WriteNextBlock();
        BlockJob &job = pipeline.Next();
        const qint64 n = source.read(reinterpret_cast<char *>(job.in.data()), qMin<qint64>(blockSize, remaining));
        if (n < 0) {
            self().failure = std::make_exception_ptr(EArchiver(Msg(QStringLiteral("ReadError"), {source.fileName()})));
            break;
        }
        if (n == 0)
            break; // the file became shorter meanwhile
        remaining -= n;
        job.length = int(n);
        job.compress = compress;
        job.encrypted = encrypted;
        job.file = number;
        job.first = first;
        job.last = remaining == 0;
        first = false;
        pipeline.Submit();
        ++self().blocksSubmitted;
        ui().processEvents();
    }
    self().allSubmitted = true;
    FinishReadyFiles();
}

void TCustomArchiver::TransformBlock(BlockJob &job)
{
    if (m_operation != opAdd) {
        TCustomExtractor::TransformBlock(job);
        return;
    }
    // Compress when that makes the block shorter, checksum the plain
    // payload, encipher it.
    std::uint8_t *payload = job.in.data();
    int length = job.length;
    bool compressed = false;
    if (job.compress) {
        int outLength = int(job.out.size()) - 16;
        if (!CompressBlock(job.in.data(), length, job.out.data(), outLength)) {
            job.fault = bfCompress;
            return;
        }
        if (outLength < length) {
            payload = job.out.data();
            length = outLength;
            compressed = true;
        }
    }
    job.check = BlockCheck(payload, std::size_t(length));
    int stored = length;
    if (job.encrypted)
        EncryptBlock(payload, length, stored);
    job.compressed = compressed;
    job.result = payload;
    job.resultLength = stored;
}

void TCustomArchiver::WriteNextBlock()
{
    BlockPipeline &pipeline = Pipeline();
    BlockJob &job = pipeline.Front();
    FinishReadyFiles(); // the files before this block's file
    PendingFile &file = m_pending.front();
    if (job.error && !file.failure)
        file.failure = job.error;
    else if (job.fault && !file.failure) {
        try {
            RaiseBlockFault(job.fault);
        } catch (...) {
            file.failure = std::current_exception();
        }
    }
    if (!file.failure) {
        WriteBlock(file, job);
        if (OnBlockWritten)
            OnBlockWritten(*this, file.entry, job.length);
    }
    ++file.blocksWritten;
    pipeline.Pop();
    FinishReadyFiles();
}

bool TCustomArchiver::SegmentRoomFor(qint64 at, qint64 bytes, bool emptySegment)
{
    if (Options().contains(oNoSpanning))
        return true;
    const qint64 end = at + bytes;
    if (m_maxSegmentSize > 0 && end > m_maxSegmentSize && !emptySegment)
        return false;
    if (end <= StreamSize())
        return true;
    const qint64 free = KnownFreeSpace(end - StreamSize());
    return !(free >= 0 && free - 65536 < end - StreamSize());
}

void TCustomArchiver::WriteBlock(PendingFile &file, BlockJob &job)
{
    TFileEntry &entry = file.entry;
    const int stored = job.resultLength;
    std::uint8_t blockHeader[kBlockHeaderSize];
    const std::int32_t storedLength = job.compressed ? stored : -stored;
    for (int i = 0; i < 4; ++i) {
        blockHeader[i] = std::uint8_t(std::uint32_t(storedLength) >> (8 * i));
        blockHeader[4 + i] = std::uint8_t(job.check >> (8 * i));
    }
    const qint64 occupied = qint64(stored) + kBlockHeaderSize;
    if (!file.started) {
        file.saved = m_header;
        Seek(m_header.DataEnd);
        // Room for the entry and a first block, so that a file starts in the
        // segment that holds its entry.
        CheckSegmentRoom(kEntryFixedSize + entry.Name.size() + kBlockHeaderSize + qMin<qint64>(entry.Size, 1024) + 16,
                         nullptr, 0);
        entry.Segment = std::uint16_t(m_header.SegmentNumber);
        entry.EntryOffset = std::int32_t(Position());
        file.started = true;
        const bool encrypted = entry.Flags & efCrypted;
        // (The block right after its entry is never moved to another
        // segment for the segment size, as the check below would decide.)
        const qint64 entrySize = serializeEntry(entry).size();
        if (job.last && SegmentRoomFor(Position() + entrySize, occupied, true)) {
            // A file of one block: its entry goes out with its final sizes,
            // followed by the block, in one write.
            entry.CompressedSize = std::int32_t(occupied);
            entry.SegmentStoredSize = std::int32_t(occupied);
            entry.SegmentSize = job.length;
            entry.Size = job.length;
            entry.Flags |= efComplete;
            QByteArray bytes = serializeEntry(entry);
            bytes.append(reinterpret_cast<const char *>(blockHeader), kBlockHeaderSize);
            bytes.append(reinterpret_cast<const char *>(job.result), stored);
            WriteAll(bytes.constData(), bytes.size());
            m_header.SegmentTotals.Size += double(job.length);
            m_header.SegmentTotals.CompressedSize += double(occupied);
            file.sourceDone = job.length;
            file.finished = true;
            return;
        }
        // The entry as the spec of the format has it while its blocks are
        // written: no sizes yet, the cipher flag set afterwards.
        TFileEntry first = entry;
        first.Flags &= ~efCrypted;
        const QByteArray bytes = serializeEntry(first);
        WriteAll(bytes.constData(), bytes.size());
        if (encrypted)
            entry.Flags |= efCrypted;
        m_segmentDataStart = Position();
        m_writingFile = true;
    }
    CheckSegmentRoom(occupied, &entry, file.sourceDone);
    WriteAll(blockHeader, kBlockHeaderSize);
    WriteAll(job.result, stored);
    entry.CompressedSize += std::int32_t(occupied);
    entry.SegmentStoredSize += std::int32_t(occupied);
    entry.SegmentSize += job.length;
    m_header.SegmentTotals.Size += double(job.length);
    m_header.SegmentTotals.CompressedSize += double(occupied);
    file.sourceDone += job.length;
}

void TCustomArchiver::FinishReadyFiles()
{
    while (!m_pending.empty()) {
        PendingFile &file = m_pending.front();
        if (!file.allSubmitted || file.blocksWritten < file.blocksSubmitted)
            return;
        // Out of the queue before anything can raise: the error policy may
        // stop the operation.
        PendingFile done = std::move(file);
        m_pending.pop_front();
        m_pendingWorstCase -= done.worstCase;
        FinishFile(done);
    }
}

void TCustomArchiver::FinishFile(PendingFile &file)
{
    TFileEntry &entry = file.entry;
    if (file.failure) {
        // The header on disk still ends before the failed file; what was
        // written of it is overwritten by the next one.
        m_writingFile = false;
        if (file.started && m_header.SegmentNumber == file.saved.SegmentNumber)
            m_header = file.saved;
        HandleError(file.failure, entry, file.sizeShown);
        return;
    }
    if (file.emptyFolder) {
        AppendEntry(entry);
        return;
    }
    if (!file.started) {
        // No blocks (an empty file, or one that became empty).
        file.saved = m_header;
        Seek(m_header.DataEnd);
        CheckSegmentRoom(kEntryFixedSize + entry.Name.size() + kBlockHeaderSize + 16, nullptr, 0);
        entry.Segment = std::uint16_t(m_header.SegmentNumber);
        entry.EntryOffset = std::int32_t(Position());
        file.started = true;
    }
    if (!file.finished) {
        entry.Size = std::int32_t(file.sourceDone);
        entry.Flags |= efComplete;
        const qint64 end = Position() > entry.EntryOffset ? Position() : entry.EntryOffset;
        Seek(entry.EntryOffset);
        const QByteArray bytes = serializeEntry(entry);
        WriteAll(bytes.constData(), bytes.size());
        m_header.DataEnd = std::int32_t(qMax<qint64>(end, Position()));
    } else {
        m_header.DataEnd = std::int32_t(Position());
    }
    m_writingFile = false;
    ++m_header.ArchiveTotals.FileCount;
    ++m_header.SegmentTotals.FileCount;
    m_header.ArchiveTotals.Size += double(entry.Size);
    m_header.ArchiveTotals.CompressedSize += double(entry.CompressedSize);
    WriteHeader();
    if (OnFileAdded)
        OnFileAdded(*this, entry);
}

void TCustomArchiver::FlushAdditions()
{
    if (m_pipeline)
        while (!m_pipeline->Empty())
            WriteNextBlock();
    FinishReadyFiles();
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
    const qint64 free = KnownFreeSpace(end - StreamSize());
    if (free >= 0 && free - 65536 < end - StreamSize())
        StartNextSegment(file, sourceDone);
}

QString TCustomArchiver::AskNewPlace(int segment)
{
    for (;;) {
        const std::optional<QString> folder =
            AskText(Msg(QStringLiteral("SystemMessage")),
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
    const bool complete = AddFolder(folder);
    FlushAdditions();
    return complete;
}

bool TCustomArchiver::AddFolder(const QString &folder)
{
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
    const QString excluded = m_excludedFile.isEmpty() ? QString() : QFileInfo(m_excludedFile).absoluteFilePath();
    for (const QFileInfo &file : files) {
        if (file.isDir())
            continue;
        const QString path = joinPath(folder, file.fileName());
        const QString absolute = file.absoluteFilePath();
        if (absolute == archive || path == FileName() || (!excluded.isEmpty() && absolute == excluded))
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
