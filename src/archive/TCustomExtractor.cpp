/*
 * Reads archives to list, check or extract their files. WalkEntries steps through each segment's
 * entries in order, and SubmitBlocks hands a file's blocks to a pipeline that deciphers, checks
 * and inflates them (TransformBlock). ConsumeBlock takes the results oldest first and writes them
 * into the file's temporary file. The m_reading queue keeps files in archive order, and
 * FinishReadyFiles finishes only its front file, so failures are reported in that order. Extracted
 * files join m_batch and are synced and placed under their real names by CommitBatch, after
 * kBatchFiles files or at the end, while AbandonInFlight drops whatever an ended extraction left.
 */
#include "archive/TCustomExtractor.h"

#include "archive/ArchiveFileInfo.h"
#include "archive/ArchiveFormat.h"
#include "archive/BlockChecksum.h"
#include "archive/TExtrMessages.h"
#include "platform/PathNames.h"
#include "platform/TextCodec.h"
#include "ui/Abort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace orvo {

namespace {

// A batch is made durable and placed after this many files or bytes.
constexpr std::size_t kBatchFiles = 4096;

bool isSeparator(QChar c)
{
    // Both separators count, so stored names split the same way whichever one they use.
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// A name that can stand as one file name inside a folder.
bool isSafeBareName(const QString &name)
{
    // Rejecting empty, ".", ".." and names holding NUL keeps joinPath(destFolder, bare) a single
    // element inside destFolder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(u'\0'));
}

// Creates the folders below root one by one. A symbolic link met on the way
// is replaced by a real folder, so nothing is ever written through a link.
bool createFoldersInside(const QString &root, const QStringList &folders)
{
    // ForceDirectories makes root and its parents; only the folders below root are checked for
    // links.
    if (!ForceDirectories(root))
        return false;
    QString path = root;
    for (const QString &folder : folders) {
        path = joinPath(path, folder);
        const QFileInfo info(path);
        // The link itself is removed and a folder made in its place; an existing path that is
        // neither link nor folder reaches mkdir, which fails, so false is returned.
        if (info.isSymLink())
            QFile::remove(path);
        else if (info.isDir())
            continue;
        if (!QDir().mkdir(path))
            return false;
    }
    return true;
}

// The folders below root that are links or something else than folders.
bool hasLinkInside(const QString &root, const QStringList &folders)
{
    QString path = root;
    for (const QString &folder : folders) {
        path = joinPath(path, folder);
        struct stat info {};
        // lstat does not follow links, so a link to a folder fails S_ISDIR and returns true.
        if (lstat(QFile::encodeName(path).constData(), &info) != 0)
            return false; // missing from here on: made as real folders
        if (!S_ISDIR(info.st_mode))
            return true;
    }
    return false;
}

bool writeAll(int fd, const std::uint8_t *data, qint64 length)
{
    while (length > 0) {
        // A short write only advances data and length; EINTR retries; any other error gives false.
        // A length of 0 returns true without a call.
        const ssize_t n = write(fd, data, std::size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

} // namespace

std::unique_ptr<TMessages> TCustomExtractor::CreateMessages()
{
    return std::make_unique<TExtrMessages>();
}

QStringList TCustomExtractor::RestoredFolders(const QString &storedName)
{
    QString folder = ExtractFilePath(storedName);
    // A leading "X:" is dropped, so a stored drive never reaches the extraction path.
    if (folder.size() >= 2 && folder.at(1) == QLatin1Char(':') && folder.at(0).isLetter())
        folder.remove(0, 2); // drive letter
    QStringList parts;
    QString part;
    for (QChar c : folder) {
        if (isSeparator(c)) {
            // A part is kept only when a separator follows it, and "." and ".." are dropped rather
            // than resolved. For example "\a\..\b\.\" gives ["a", "b"], so no element can climb
            // out of the extraction folder.
            if (!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String(".."))
                parts << part;
            part.clear();
        } else {
            // A NUL inside a name becomes '_'.
            part += c == QChar(u'\0') ? QLatin1Char('_') : c;
        }
    }
    return parts;
}

// ---------------------------------------------------------------------------
// Entries and blocks

void TCustomExtractor::RaiseCorrupt(const TFileEntry &)
{
    // The entry is not used; the EArchiverBadCRC type lets callers treat this as a checksum
    // failure.
    throw EArchiverBadCRC(Msg(QStringLiteral("BadCRC")));
}

void TCustomExtractor::RaiseDamaged(const TFileEntry &entry)
{
    throw EArchiver(Msg(QStringLiteral("DamagedEntry"), {entry.Name}));
}

TFileEntry TCustomExtractor::ReadEntry()
{
    TFileEntry entry;
    std::uint8_t word[4];
    ReadExact(word, 4);
    // Layout: a 32-bit name length, the name in Windows-1252, then the fixed part (kEntryFixedSize
    // includes the length word, hence the minus 4).
    const std::int32_t length = readInt32(word);
    // The length is checked against the bytes left before anything is allocated, so a damaged
    // length cannot ask for a huge buffer.
    if (length < 0 || length > StreamSize() - Position())
        RaiseReadError();
    QByteArray name(length, Qt::Uninitialized);
    ReadExact(name.data(), length);
    entry.Name = fromWindows1252(name);
    std::uint8_t fixed[kEntryFixedSize - 4];
    ReadExact(fixed, sizeof fixed);
    parseEntryFixed(fixed, entry);
    // Negative sizes or offsets cannot come from a sound entry and stop the read.
    if (entry.Size < 0 || entry.SegmentStoredSize < 0 || entry.SegmentSize < 0 || entry.StartOffset < 0)
        RaiseReadError();
    return entry;
}

void TCustomExtractor::WalkEntries(const std::function<void(TFileEntry &)> &visit,
                                   const std::function<void()> &segmentEnd)
{
    // The walk always starts from the first segment. Each visit must leave the position at the
    // next entry, by reading or skipping the entry's data; segmentEnd runs after a segment's last
    // entry, before the next segment is opened.
    GoToFirstSegment();
    Seek(GetHeaderSize());
    for (;;) {
        while (Position() < m_header.DataEnd) {
            TFileEntry entry = ReadEntry();
            visit(entry);
        }
        if (segmentEnd)
            segmentEnd();
        // A single opened segment is walked alone.
        if ((m_header.Flags & afFinalSegment) || Options().contains(oOpenSingleSegment))
            break;
        ConsumeAll(); // the blocks read from this segment, before it is closed
        OpenSegment(m_header.SegmentNumber + 1, true);
        Seek(GetHeaderSize());
    }
}

void TCustomExtractor::MarkPiece(const TFileEntry &piece)
{
    // Must be called with the position just after the entry, since m_pieceEnd is counted from
    // there.
    m_pieceEntry = piece;
    m_pieceEnd = Position() + piece.SegmentStoredSize;
    // With a single segment opened, every piece counts as complete, so nothing looks for a next
    // segment.
    m_pieceComplete = piece.IsComplete() || Options().contains(oOpenSingleSegment);
    if (m_checking) {
        Sums &segment = m_segmentSums[m_header.SegmentNumber];
        ++segment.count;
        segment.size += double(piece.SegmentSize);
        segment.stored += double(piece.SegmentStoredSize);
        // Archive sums count only the complete piece, with the file's full sizes, so a file split
        // over segments is counted once.
        if (piece.IsComplete()) {
            ++m_archiveSums.count;
            m_archiveSums.size += double(piece.Size);
            m_archiveSums.stored += double(piece.CompressedSize);
        }
    }
}

TFileEntry TCustomExtractor::NextPiece(const TFileEntry &entry)
{
    // A file continued past the final segment cannot be followed.
    if (m_header.Flags & afFinalSegment)
        throw EArchiver(Msg(QStringLiteral("WrongNextSegment"), {entry.Name}));
    ConsumeAll(); // the blocks read from this segment, before it is closed
    OpenSegment(m_header.SegmentNumber + 1, true);
    Seek(GetHeaderSize());
    if (Position() >= m_header.DataEnd)
        throw EArchiver(Msg(QStringLiteral("WrongNextSegment"), {entry.Name}));
    TFileEntry next = ReadEntry();
    // The piece must repeat the name, size and date. `x != x` is true only for NaN, so two NaN
    // dates count as equal.
    if (next.Name != entry.Name || next.Size != entry.Size
        || !(next.DateTime == entry.DateTime || (next.DateTime != next.DateTime && entry.DateTime != entry.DateTime)))
        throw EArchiver(Msg(QStringLiteral("WrongNextSegment"), {entry.Name}));
    return next;
}

void TCustomExtractor::SkipFileData(const TFileEntry &entry)
{
    MarkPiece(entry);
    SkipRestOfFile();
}

void TCustomExtractor::SkipRestOfFile()
{
    // Jumps past the current piece, then follows the continuation pieces until a complete one
    // ends.
    Seek(m_pieceEnd);
    while (!m_pieceComplete) {
        const TFileEntry next = NextPiece(m_pieceEntry);
        MarkPiece(next);
        Seek(m_pieceEnd);
    }
}

void TCustomExtractor::TransformBlock(BlockJob &job)
{
    // Decipher, check, inflate: the reverse of writing.
    std::uint8_t *payload = job.in.data();
    int plain = job.length;
    // DecryptBlock gives the plain length in `plain`; the fault codes are read by ConsumeBlock.
    if (job.encrypted && !DecryptBlock(payload, job.length, plain)) {
        job.fault = bfBadKey;
        return;
    }
    if (BlockCheck(payload, std::size_t(plain)) != job.check) {
        // For an enciphered block a mismatch is reported as a bad key, since a wrong password
        // gives wrong plain text.
        job.fault = job.encrypted ? bfBadKey : bfBadCRC;
        return;
    }
    if (job.compressed) {
        int out = job.limit;
        // The inflated length must lie within 0 and limit (the block size), or the block is a
        // bfUncompress fault.
        if (!UncompressBlock(payload, plain, job.out.data(), out) || out < 0 || out > job.limit) {
            job.fault = bfUncompress;
            return;
        }
        job.result = job.out.data();
        job.resultLength = out;
    } else {
        // Stored blocks are used in place, from the input buffer.
        job.result = payload;
        job.resultLength = plain;
    }
}

TCustomExtractor::ReadingFile &TCustomExtractor::QueueFile(const TFileEntry &entry)
{
    ReadingFile file;
    file.entry = entry;
    // Numbers increase by one and m_reading is in number order, which is what Find relies on.
    file.number = m_nextFileNumber++;
    m_reading.push_back(std::move(file));
    return m_reading.back();
}

TCustomExtractor::ReadingFile &TCustomExtractor::Find(std::uint64_t number)
{
    // Precondition: the file is still queued. Example: front number 7, number 9 gives index 2.
    return m_reading[std::size_t(number - m_reading.front().number)];
}

void TCustomExtractor::SubmitBlocks(ReadingFile &reading)
{
    const std::uint64_t number = reading.number;
    const TFileEntry entry = reading.entry;
    const bool strict = reading.strict;
    MarkPiece(entry);
    // Outside a check, empty files and folders have no blocks to read: their data is skipped and,
    // with no blocks submitted, they finish as soon as ReadData marks them.
    if (!strict && (entry.Size == 0 || entry.IsEmptyFolder())) {
        SkipRestOfFile();
        return;
    }
    TFileEntry piece = entry;
    if (piece.StartOffset > entry.Size)
        RaiseCorrupt(entry);
    // The first piece read begins inside the file: the output is positioned at that offset and
    // `written` counts from it.
    if (piece.StartOffset > 0) {
        if (reading.fd >= 0 && lseek(reading.fd, piece.StartOffset, SEEK_SET) < 0)
            throw EArchiver(Msg(QStringLiteral("WriteError"), {reading.destFile}));
        reading.written = piece.StartOffset;
    }
    BlockPipeline &pipeline = Pipeline();
    // A block whose stored length exceeds this is treated as corrupt.
    const qint64 capacity = qint64(BlockBufferSize()) + 16;
    const int blockSize = m_header.BlockSize;
    for (;;) {
        qint64 consumed = 0;
        while (consumed < piece.SegmentStoredSize) {
            std::uint8_t blockHeader[kBlockHeaderSize];
            ReadExact(blockHeader, kBlockHeaderSize);
            // The block header holds the stored length and the check; a negative length marks a
            // block stored without compression.
            const std::int32_t stored = readInt32(blockHeader);
            const auto check = std::uint32_t(readInt32(blockHeader + 4));
            const qint64 length = std::llabs(qint64(stored));
            // Both bounds keep a block from reading past the buffer or the piece.
            if (length > capacity || length + kBlockHeaderSize > piece.SegmentStoredSize - consumed)
                RaiseCorrupt(entry);
            if (entry.IsEncrypted())
                EnsurePassword(false);
            // When the pipeline is full the oldest blocks are written first, freeing a slot.
            while (pipeline.Full())
                ConsumeBlock();
            BlockJob &job = pipeline.Next();
            ReadExact(job.in.data(), length);
            job.length = int(length);
            job.compressed = stored >= 0;
            job.check = check;
            job.encrypted = entry.IsEncrypted();
            job.limit = blockSize;
            job.file = number;
            pipeline.Submit();
            // The counters are reached through Find(number).
            ++Find(number).blocksSubmitted;
            consumed += length + kBlockHeaderSize;
            ui().processEvents();
        }
        if (m_pieceComplete)
            break;
        // NextPiece consumes every block, so `written` is final here; the new piece must start
        // exactly where the data so far ended.
        piece = NextPiece(piece); // every block so far is written
        MarkPiece(piece);
        if (piece.StartOffset != Find(number).written)
            RaiseCorrupt(entry);
    }
}

void TCustomExtractor::ReadData(ReadingFile &reading)
{
    const std::uint64_t number = reading.number;
    // Abort always goes on up, and when the error policy is already stopping the operation the
    // error goes on too.
    try {
        SubmitBlocks(reading);
        Find(number).allSubmitted = true;
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        if (m_errorPropagating)
            throw; // the error policy stopped on another file
        // Reported in the file's turn, after the files before it; a fault
        // that its blocks already showed comes first.
        ReadingFile &file = Find(number);
        file.allSubmitted = true;
        // The remaining blocks are consumed and the piece skipped, so WalkEntries resumes at the
        // next entry.
        file.lateFailure = std::current_exception();
        ConsumeAll();
        SkipRestOfFile();
        return;
    }
    FinishReadyFiles();
}

void TCustomExtractor::ConsumeBlock()
{
    BlockPipeline &pipeline = Pipeline();
    BlockJob &job = pipeline.Front();
    // Files ahead of this block may already be done and are finished before its own file is looked
    // up.
    FinishReadyFiles();
    ReadingFile &file = Find(job.file);
    // After a file's first failure its later blocks are only counted, not written.
    if (!file.failure) {
        if (job.error) {
            file.failure = job.error;
        } else if (job.fault) {
            try {
                RaiseBlockFault(job.fault);
            } catch (...) {
                file.failure = std::current_exception();
            }
        } else if (file.written + job.resultLength > file.entry.Size) {
            try {
                RaiseCorrupt(file.entry);
            } catch (...) {
                file.failure = std::current_exception();
            }
        } else if (file.fd >= 0 && !writeAll(file.fd, job.result, job.resultLength)) {
            file.failure = std::make_exception_ptr(EArchiver(Msg(QStringLiteral("WriteError"), {file.destFile})));
        } else if (file.fd >= 0 && OnBlockWritten) {
            OnBlockWritten(*this, file.entry, job.resultLength);
        }
        // `written` advances also when nothing is written (fd < 0, as in a check), so the size
        // check in FinishFile works in every mode.
        file.written += job.resultLength;
    }
    ++file.blocksDone;
    pipeline.Pop();
    // The block just counted may complete its file.
    FinishReadyFiles();
}

void TCustomExtractor::ConsumeAll()
{
    // m_pipeline may not exist yet; the ready files are finished either way.
    if (m_pipeline)
        while (!m_pipeline->Empty())
            ConsumeBlock();
    FinishReadyFiles();
}

void TCustomExtractor::FinishReadyFiles()
{
    while (!m_reading.empty()) {
        ReadingFile &front = m_reading.front();
        // A finished file behind an unfinished front file waits, keeping the order of reports.
        if (!front.allSubmitted || front.blocksDone < front.blocksSubmitted)
            return;
        // The file is taken off the queue before FinishFile, so an error that HandleError raises
        // leaves the queue without it.
        ReadingFile file = std::move(front);
        m_reading.pop_front();
        FinishFile(file);
    }
}

void TCustomExtractor::FinishFile(ReadingFile &file)
{
    const TFileEntry &entry = file.entry;
    // In a check (strict) every file counts as having data, so even an empty file gets its size
    // checked.
    const bool hasData = file.strict || (!entry.IsEmptyFolder() && entry.Size > 0);
    // A fault that the blocks showed comes before a failure met while reading.
    if (!file.failure && file.lateFailure)
        file.failure = file.lateFailure;
    if (!file.failure && hasData && file.written != entry.Size && !Options().contains(oOpenSingleSegment)) {
        try {
            RaiseCorrupt(entry);
        } catch (...) {
            file.failure = std::current_exception();
        }
    }
    if (file.failure) {
        if (file.fd >= 0) {
            close(file.fd);
            // The temporary is removed and the destination is left untouched.
            unlink(file.temporary.constData());
        }
        // While abandoning, failures are dropped, not reported.
        if (!m_abandoning)
            HandleError(file.failure, entry);
        return;
    }
    if (file.fd < 0)
        return; // checked only, or a folder
    // Its date and mode, then its data on its way to disk; it is placed with
    // the rest of its batch.
    bool ok = true;
    if (entry.DateTime != 0) {
        if (const std::optional<qint64> ms = StampOf(entry.DateTime)) {
            struct timespec times[2];
            times[0].tv_sec = 0;
            // Only the modification time is set; the access time is left alone.
            times[0].tv_nsec = UTIME_OMIT;
            // Floor keeps nanoseconds non-negative for dates before 1970: ms -1500 gives -2 s and
            // 500000000 ns.
            times[1].tv_sec = time_t(std::floor(double(*ms) / 1000.0));
            times[1].tv_nsec = long((*ms - qint64(times[1].tv_sec) * 1000) * 1000000);
            futimens(file.fd, times);
        }
    }
    if (file.chmodNeeded)
        ok = fchmod(file.fd, file.mode) == 0;
    // Larger files start on their way to disk now; small ones go with the
    // batch's sync (starting each alone costs more than it saves).
    if (file.written >= (256 << 10))
        ExtractionBatch::StartWriteBack(file.fd);
    if (close(file.fd) != 0)
        ok = false;
    file.fd = -1;
    if (!ok) {
        unlink(file.temporary.constData());
        try {
            // The throw gives HandleError an EArchiver to receive.
            throw EArchiver(Msg(QStringLiteral("WriteError"), {file.destFile}));
        } catch (const EArchiver &error) {
            HandleError(error, entry);
        }
        return;
    }
    ExtractionBatch::Item item;
    item.temporary = file.temporary;
    item.destination = file.destination;
    item.folder = QFile::encodeName(ExtractFileDir(file.destFile));
    if (!file.linkedFolders.isEmpty()) {
        const QString root = m_extractPath;
        const QStringList folders = file.linkedFolders;
        // root and folders are copied into the callback because it runs when the batch places the
        // file, after this call.
        item.prepare = [root, folders] { return createFoldersInside(root, folders); };
    }
    // The tag leads CommitBatch back to the entry and names for reporting.
    item.tag = m_nextTag++;
    m_placing[item.tag] = Placing{entry, file.destFile, file.destFolder};
    m_batch.Add(std::move(item));
    if (m_batch.Count() >= kBatchFiles)
        CommitBatch();
}

std::optional<qint64> TCustomExtractor::StampOf(double days)
{
    // Local time to UTC asks the time zone (a look at the zone file) each
    // time; the offset is kept per hour of local time, where it can change.
    if (!std::isfinite(days) || days < -693593.0 || days >= 2958466.0)
        return std::nullopt;
    // The local date and time as if they were UTC (before day zero the
    // fraction counts away from zero, as in the format).
    const double whole = std::trunc(days);
    qint64 dayCount = qint64(whole);
    // Example: days 25569.5 gives whole 25569 and msecs 43200000, so naive is 43200000 (noon of
    // day 25569 taken as UTC) and hour is 12.
    qint64 msecs = std::llround(std::fabs(days - whole) * 86400000.0);
    // Rounding up to a whole day moves one day away from zero.
    if (msecs >= 86400000) {
        msecs -= 86400000;
        dayCount += days >= 0 ? 1 : -1;
    }
    const qint64 naive = (dayCount - 25569) * 86400000 + msecs; // day 25569 is 1970-01-01
    // Floor division, so negative naive values fall in the hour before.
    const qint64 hour = naive / 3600000 - (naive % 3600000 < 0 ? 1 : 0);
    if (const auto cached = m_utcOffsets.find(hour); cached != m_utcOffsets.end())
        return naive - cached->second;
    const std::optional<QDateTime> local = daysToDateTime(days);
    if (!local)
        return std::nullopt;
    const qint64 ms = local->toMSecsSinceEpoch();
    // The offset between naive and true UTC is cached for the hour; later stamps in that hour need
    // no zone lookup.
    m_utcOffsets.emplace(hour, naive - ms);
    return ms;
}

void TCustomExtractor::CommitBatch(bool reportFailures)
{
    m_batch.Commit([&](const ExtractionBatch::Item &item, ExtractionBatch::Status status) {
        const auto found = m_placing.find(item.tag);
        // Items without a Placing entry are ignored.
        if (found == m_placing.end())
            return;
        // Copied before erase, as the map entry is removed.
        const Placing placing = found->second;
        m_placing.erase(found);
        if (status == ExtractionBatch::Placed) {
            if (OnFileExtracted)
                OnFileExtracted(*this, placing.entry, placing.destFolder);
            return;
        }
        if (!reportFailures)
            return;
        try {
            // A failed sync reports WriteError; any other failure reports CannotCreateFile.
            if (status == ExtractionBatch::SyncFailed)
                throw EArchiver(Msg(QStringLiteral("WriteError"), {placing.destFile}));
            throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {placing.destFile}));
        } catch (const EArchiver &error) {
            HandleError(error, placing.entry);
        }
    });
}

void TCustomExtractor::AbandonInFlight()
{
    // The files started before the failure are finished, as they would have
    // been one by one; their own failures are not reported any more.
    m_abandoning = true;
    // Errors while finishing are dropped: the operation is ending anyway.
    try {
        ConsumeAll();
    } catch (...) {
    }
    if (m_pipeline)
        m_pipeline->Clear();
    // Files still being read lose their temporaries.
    for (ReadingFile &file : m_reading) {
        if (file.fd >= 0) {
            close(file.fd);
            unlink(file.temporary.constData());
        }
    }
    m_reading.clear();
    try {
        // Files already complete are still placed, without reports; the batch is then discarded.
        CommitBatch(false);
    } catch (...) {
    }
    m_batch.Discard();
    m_placing.clear();
    m_abandoning = false;
}

void TCustomExtractor::FinishOperation()
{
    // Only the outermost extraction cleans up; nested operations leave state to it.
    if (m_nesting == 1 && m_operation == opExtract) {
        AbandonInFlight();
        m_madeFolders.clear();
        m_checking = false;
    }
    TArchiverRoot::FinishOperation();
}

bool TCustomExtractor::IsPending(const QByteArray &destination) const
{
    // A destination is taken while it waits in the batch or is still being read.
    if (m_batch.Holds(destination))
        return true;
    for (const ReadingFile &file : m_reading)
        if (file.destination == destination)
            return true;
    return false;
}

bool TCustomExtractor::MakeFolder(const QString &folder)
{
    // A cached folder is not checked again.
    if (m_madeFolders.contains(folder))
        return true;
    if (!ForceDirectories(folder))
        return false;
    m_madeFolders.insert(folder);
    return true;
}

// ---------------------------------------------------------------------------
// Operations

std::vector<TFileEntry> TCustomExtractor::ListFiles()
{
    std::vector<TFileEntry> entries;
    // When CheckBusy is true nothing is read and the list is empty.
    if (CheckBusy())
        return entries;
    Operation operation(*this, opExtract);
    WalkEntries([&](TFileEntry &entry) {
        entries.push_back(entry);
        // Only the entries are kept; all data is skipped.
        SkipFileData(entry);
    });
    return entries;
}

void TCustomExtractor::CheckEntryShape(const TFileEntry &entry, qint64 entryStart)
{
    // A sound entry has only known flags, sits where it was read (EntryOffset), and its data ends
    // within the segment's data.
    constexpr std::uint8_t kKnownFlags = efFile | efEmptyFolder | efComplete | efCrypted;
    const bool folder = entry.Flags & efEmptyFolder;
    bool sound = (entry.Flags & ~kKnownFlags) == 0 && entry.EntryOffset == entryStart
        && Position() + qint64(entry.SegmentStoredSize) <= m_header.DataEnd;
    if (folder) {
        // No data, no sizes, named like a file "." in its folder.
        sound = sound && !(entry.Flags & (efFile | efCrypted)) && entry.Size == 0 && entry.CompressedSize == 0
            && entry.SegmentSize == 0 && entry.SegmentStoredSize == 0 && entry.StartOffset == 0
            && ExtractFileName(entry.Name) == QLatin1String(".");
    } else {
        // A piece cannot hold more than the whole file.
        sound = sound && (entry.Flags & efFile) && entry.SegmentSize <= entry.Size
            && entry.SegmentStoredSize <= entry.CompressedSize;
        // A complete piece starting at 0 is the whole file, so its sizes must match the totals.
        if (entry.StartOffset == 0 && entry.IsComplete())
            sound = sound && entry.SegmentSize == entry.Size && entry.SegmentStoredSize == entry.CompressedSize;
    }
    if (!sound)
        RaiseDamaged(entry);
}

void TCustomExtractor::CheckFiles()
{
    if (CheckBusy())
        return;
    Operation operation(*this, opExtract);
    // Every file is read strictly through the pipeline with no output file (fd stays -1), so
    // blocks and sizes are verified without writing. Entry faults go through HandleError; total
    // and trailing-data faults are collected and thrown together at the end.
    m_checking = true;
    m_segmentSums.clear();
    m_archiveSums = Sums();
    QStringList faults;
    auto sameTotals = [](const TArchiveTotals &totals, const Sums &sums) {
        return totals.FileCount == sums.count && totals.Size == sums.size && totals.CompressedSize == sums.stored;
    };
    WalkEntries(
        [&](TFileEntry &entry) {
            // The entry began before its fixed part and its Windows-1252 name; for a 5-byte name
            // that is Position() - kEntryFixedSize - 5.
            const qint64 entryStart = Position() - kEntryFixedSize - toWindows1252(entry.Name).size();
            try {
                CheckEntryShape(entry, entryStart);
            } catch (const EArchiver &error) {
                MarkPiece(entry);
                HandleError(error, entry);
                // Its data is stepped over when it ends inside the data;
                // otherwise nothing after it can be trusted.
                if (m_pieceEnd <= m_header.DataEnd)
                    SkipRestOfFile();
                else
                    Seek(m_header.DataEnd);
                return;
            }
            ReadingFile &file = QueueFile(entry);
            file.strict = !entry.IsEmptyFolder();
            ReadData(file);
        },
        [&] {
            // The segment's blocks are all consumed before its totals are compared and the next
            // segment opens.
            ConsumeAll();
            const auto sums = m_segmentSums.find(m_header.SegmentNumber);
            if (!sameTotals(m_header.SegmentTotals, sums == m_segmentSums.end() ? Sums() : sums->second))
                faults << Msg(QStringLiteral("DamagedTotals"), {m_stream->fileName()});
            const qint64 trailing = StreamSize() - m_header.DataEnd;
            // Bytes after DataEnd are a fault of their own.
            if (trailing > 0)
                faults << Msg(QStringLiteral("TrailingData"), {m_stream->fileName(), QString::number(trailing)});
        });
    // m_header is now the last segment's header.
    ConsumeAll();
    // The archive's totals, kept in the last segment's header as well.
    if (!sameTotals(m_header.ArchiveTotals, m_archiveSums))
        faults << Msg(QStringLiteral("DamagedTotals"), {FileName()});
    faults.removeDuplicates();
    if (!faults.isEmpty())
        throw EArchiver(faults.join(QLatin1Char('\n')));
}

void TCustomExtractor::ExtractFiles()
{
    if (m_extractPath.isEmpty())
        throw EArchiver(Msg(QStringLiteral("NeedExtractPath")));
    if (CheckBusy())
        return;
    Operation operation(*this, opExtract);
    m_batch.SetSync(m_syncPlacedFiles);
    // umask can only be read by setting it, so it is set and put back.
    m_umask = umask(0);
    umask(m_umask);
    WalkEntries([&](TFileEntry &entry) {
        const bool restore = Options().contains(oRestorePath);
        const QStringList folders = restore ? RestoredFolders(entry.Name) : QStringList();
        const QString folder =
            folders.isEmpty() ? m_extractPath : joinPath(m_extractPath, folders.join(QLatin1Char('/')));
        QString destPath = folder;
        bool accept = true;
        // The handler may reject the entry or change destPath.
        if (OnExtractFile)
            OnExtractFile(*this, entry, destPath, accept);
        if (!accept) {
            SkipFileData(entry);
            return;
        }
        MarkPiece(entry);
        try {
            // The restored folders go along only when destPath is unchanged, so link checks below
            // the extraction path apply only there.
            ExtractEntry(entry, destPath, destPath == folder ? &folders : nullptr);
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &error) {
            if (m_errorPropagating)
                throw; // the error policy stopped on another file
            // A fault before any block was read: the files before this one
            // are finished first.
            const std::exception_ptr failure = std::current_exception();
            ConsumeAll();
            HandleError(failure, entry);
            SkipRestOfFile();
        }
    });
    // Every block and file is finished, then the last batch is placed.
    ConsumeAll();
    CommitBatch();
}

bool TCustomExtractor::ShouldWrite(const TFileEntry &entry, const QString &destFile, const struct stat *existing)
{
    if (!existing)
        return m_restoreAction != raExistingOnly && m_restoreAction != raUpdateExisting;
    switch (m_restoreAction) {
    case raOverwrite:
    case raExistingOnly:
        return true;
    case raSkip:
        return false;
    case raUpdate:
    case raUpdateExisting: {
        const std::optional<QDateTime> stored = daysToDateTime(entry.DateTime);
        // Replaced only when the stored date converts and is newer than the file on disk.
        return stored && QFileInfo(destFile).lastModified().toLocalTime() < *stored;
    }
    case raAsk:
        break;
    }
    // An earlier "Yes to all" answers every later question.
    if (m_yesToAllOverwrite)
        return true;
    const QFileInfo info(destFile);
    const QLocale locale(Language() == lgPortuguese ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                    : QLocale(QLocale::English, QLocale::UnitedStates));
    const std::optional<QDateTime> stored = daysToDateTime(entry.DateTime);
    Dialog dialog;
    dialog.kind = DialogKind::Confirmation;
    dialog.caption = Msg(QStringLiteral("ConfirmFileOverwrite"));
    dialog.text = Msg(QStringLiteral("ReplaceFile")) + QLatin1Char('\r') + destFile + QLatin1Char('\r')
        + QStringLiteral("%1 bytes  %2")
              .arg(locale.toString(info.size()),
                   locale.toString(info.lastModified().toLocalTime(), QLocale::ShortFormat))
        + QStringLiteral("\r\r") + Msg(QStringLiteral("WithFile")) + QLatin1Char('\r') + entry.Name + QLatin1Char('\r')
        + QStringLiteral("%1 bytes  %2")
              .arg(locale.toString(qlonglong(entry.Size)),
                   stored ? locale.toString(*stored, QLocale::ShortFormat) : QString());
    dialog.buttons = {{Answer::Yes, Msg(QStringLiteral("Yes"))},
                      {Answer::YesToAll, Msg(QStringLiteral("YesToAll"))},
                      {Answer::No, Msg(QStringLiteral("No"))},
                      {Answer::Cancel, Msg(QStringLiteral("Cancel"))}};
    dialog.closeAnswer = Answer::Cancel;
    switch (ui().ask(dialog)) {
    case Answer::YesToAll:
        m_yesToAllOverwrite = true;
        return true;
    case Answer::Yes:
    case Answer::Ok:
        return true;
    case Answer::No:
        return false;
    case Answer::Cancel:
        break;
    }
    // Cancel, or closing the dialog, ends the operation through Abort.
    Abort();
}

void TCustomExtractor::ExtractEntry(const TFileEntry &entry, const QString &destFolder, const QStringList *folders)
{
    if (destFolder.isEmpty())
        throw Error(Msg(QStringLiteral("CannotCreateDir")));
    if (entry.IsEmptyFolder()) {
        // An empty-folder entry makes its folder, through the link-replacing path when restored
        // folders are known.
        if (folders)
            createFoldersInside(m_extractPath, *folders);
        else
            MakeFolder(destFolder);
        SkipFileData(entry);
        return;
    }
    const QString bare = ExtractFileName(entry.Name);
    if (!isSafeBareName(bare))
        throw EArchiver(Msg(QStringLiteral("UnsafeName"), {entry.Name}));
    const QString destFile = joinPath(destFolder, bare);
    const QByteArray destination = QFile::encodeName(destFile);
    if (IsPending(destination)) {
        // An earlier entry of the batch takes this name: it is placed first,
        // so that this one finds it as one at a time would.
        ConsumeAll();
        CommitBatch();
    }
    struct stat existing {};
    // lstat sees a link at the destination as a link, not as its target.
    const bool exists = lstat(destination.constData(), &existing) == 0;
    if (!ShouldWrite(entry, destFile, exists ? &existing : nullptr)) {
        SkipFileData(entry);
        return;
    }
    // An existing folder, or a name longer than NAME_MAX bytes, cannot be written.
    if ((exists && S_ISDIR(existing.st_mode)) || QFile::encodeName(bare).size() > NAME_MAX)
        throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {destFile}));

    // The data goes to a temporary file beside the destination, which takes
    // its place only once every block has been read and checked and the
    // data is on disk: a wrong password or a damaged block leaves an
    // existing file (or link) as it was. A link at the destination is
    // replaced, never written through.
    QString stageFolder = destFolder;
    QStringList linked;
    // Only folders not yet made are checked for links.
    if (folders && !m_madeFolders.contains(destFolder) && hasLinkInside(m_extractPath, *folders)) {
        // A link on the way is replaced by a real folder only when the file
        // is placed; until then the data waits in the extraction folder.
        linked = *folders;
        stageFolder = m_extractPath;
        // The file then waits in the extraction folder, and its folders are made when it is
        // placed.
        if (!MakeFolder(m_extractPath))
            throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {destFile}));
    } else if (folders) {
        if (!m_madeFolders.contains(destFolder)) {
            if (!createFoldersInside(m_extractPath, *folders))
                throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {destFile}));
            m_madeFolders.insert(destFolder);
        }
    } else if (!MakeFolder(destFolder)) {
        throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {destFile}));
    }

    // The mode: an existing file's own (as a replacement keeps it), then the
    // entry's read-only attribute.
    mode_t mode = exists && S_ISREG(existing.st_mode) ? (existing.st_mode & 07777) : (0666 & ~m_umask);
    if (entry.Attributes & faReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    QByteArray temporary;
    const int fd = ExtractionBatch::CreateTemporary(QFile::encodeName(stageFolder), mode, temporary);
    if (fd < 0)
        throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {destFile}));
    ReadingFile &file = QueueFile(entry);
    file.fd = fd;
    file.temporary = temporary;
    file.destination = destination;
    file.destFile = destFile;
    file.destFolder = destFolder;
    file.linkedFolders = linked;
    file.mode = mode;
    // fchmod is needed when the mode has bits the umask removed at creation: an existing file with
    // 0666 and umask 022 gives 022, so FinishFile sets the mode.
    file.chmodNeeded = (mode & m_umask) != 0;
    // ReadData queues the blocks; the file is finished and placed later, in its turn.
    ReadData(file);
}

} // namespace orvo
