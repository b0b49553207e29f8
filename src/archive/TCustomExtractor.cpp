#include "archive/TCustomExtractor.h"

#include "archive/ArchiveFileInfo.h"
#include "archive/ArchiveFormat.h"
#include "archive/BlockChecksum.h"
#include "archive/TExtrMessages.h"
#include "ui/Abort.h"
#include "platform/PathNames.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cstdlib>

namespace orvo {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// A name that can stand as one file name inside a folder.
bool isSafeBareName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QChar(u'\0'));
}

// Creates the folders below root one by one. A symbolic link met on the way
// is replaced by a real folder, so nothing is ever written through a link.
bool createFoldersInside(const QString &root, const QStringList &folders)
{
    if (!ForceDirectories(root))
        return false;
    QString path = root;
    for (const QString &folder : folders) {
        path = joinPath(path, folder);
        const QFileInfo info(path);
        if (info.isSymLink())
            QFile::remove(path);
        else if (info.isDir())
            continue;
        if (!QDir().mkdir(path))
            return false;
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
    if (folder.size() >= 2 && folder.at(1) == QLatin1Char(':') && folder.at(0).isLetter())
        folder.remove(0, 2); // drive letter
    QStringList parts;
    QString part;
    for (QChar c : folder) {
        if (isSeparator(c)) {
            if (!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String(".."))
                parts << part;
            part.clear();
        } else {
            part += c == QChar(u'\0') ? QLatin1Char('_') : c;
        }
    }
    return parts;
}

// ---------------------------------------------------------------------------
// Entries and blocks

void TCustomExtractor::RaiseCorrupt(const TFileEntry &entry)
{
    throw EArchiverBadCRC(Msg(QStringLiteral("BadCRC")));
}

TFileEntry TCustomExtractor::ReadEntry()
{
    TFileEntry entry;
    std::uint8_t word[4];
    ReadExact(word, 4);
    const std::int32_t length = readInt32(word);
    if (length < 0 || length > StreamSize() - Position())
        RaiseReadError();
    QByteArray name(length, Qt::Uninitialized);
    ReadExact(name.data(), length);
    entry.Name = fromWindows1252(name);
    std::uint8_t fixed[kEntryFixedSize - 4];
    ReadExact(fixed, sizeof fixed);
    parseEntryFixed(fixed, entry);
    if (entry.Size < 0 || entry.SegmentStoredSize < 0 || entry.SegmentSize < 0 || entry.StartOffset < 0)
        RaiseReadError();
    return entry;
}

void TCustomExtractor::WalkEntries(const std::function<void(TFileEntry &)> &visit)
{
    GoToFirstSegment();
    Seek(GetHeaderSize());
    for (;;) {
        while (Position() < m_header.DataEnd) {
            TFileEntry entry = ReadEntry();
            visit(entry);
        }
        if ((m_header.Flags & afFinalSegment) || Options().contains(oOpenSingleSegment))
            break;
        OpenSegment(m_header.SegmentNumber + 1, true);
        Seek(GetHeaderSize());
    }
}

void TCustomExtractor::MarkPiece(const TFileEntry &piece)
{
    m_pieceEntry = piece;
    m_pieceEnd = Position() + piece.SegmentStoredSize;
    m_pieceComplete = piece.IsComplete() || Options().contains(oOpenSingleSegment);
}

TFileEntry TCustomExtractor::NextPiece(const TFileEntry &entry)
{
    if (m_header.Flags & afFinalSegment)
        throw EArchiver(Msg(QStringLiteral("WrongNextSegment"), {entry.Name}));
    OpenSegment(m_header.SegmentNumber + 1, true);
    Seek(GetHeaderSize());
    if (Position() >= m_header.DataEnd)
        throw EArchiver(Msg(QStringLiteral("WrongNextSegment"), {entry.Name}));
    TFileEntry next = ReadEntry();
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
    Seek(m_pieceEnd);
    while (!m_pieceComplete) {
        const TFileEntry next = NextPiece(m_pieceEntry);
        MarkPiece(next);
        Seek(m_pieceEnd);
    }
}

void TCustomExtractor::ReadFileData(const TFileEntry &entry, QFileDevice *destination)
{
    MarkPiece(entry);
    if (entry.Size == 0 || entry.IsEmptyFolder()) {
        SkipRestOfFile();
        return;
    }
    TFileEntry piece = entry;
    qint64 written = piece.StartOffset;
    if (written > entry.Size)
        RaiseCorrupt(entry);
    if (destination && !destination->seek(written))
        throw EArchiver(Msg(QStringLiteral("WriteError"), {destination->fileName()}));

    const qint64 capacity = qint64(m_buffer1.size());
    const int blockSize = m_header.BlockSize;
    for (;;) {
        qint64 consumed = 0;
        while (consumed < piece.SegmentStoredSize) {
            std::uint8_t blockHeader[kBlockHeaderSize];
            ReadExact(blockHeader, kBlockHeaderSize);
            const std::int32_t stored = readInt32(blockHeader);
            const auto check = std::uint32_t(readInt32(blockHeader + 4));
            const bool compressed = stored >= 0;
            const qint64 length = std::llabs(qint64(stored));
            if (length > capacity || length + kBlockHeaderSize > piece.SegmentStoredSize - consumed)
                RaiseCorrupt(entry);
            std::uint8_t *payload = m_buffer1.data();
            ReadExact(payload, length);
            int plain = int(length);
            if (entry.IsEncrypted()) {
                EnsurePassword(false);
                if (!DecryptBlock(payload, int(length), plain))
                    throw EArchiverBadKey(Msg(QStringLiteral("BadKey")));
            }
            if (BlockCheck(payload, std::size_t(plain)) != check) {
                if (entry.IsEncrypted())
                    throw EArchiverBadKey(Msg(QStringLiteral("BadKey")));
                throw EArchiverBadCRC(Msg(QStringLiteral("BadCRC")));
            }
            const std::uint8_t *data = payload;
            int count = plain;
            if (compressed) {
                int out = blockSize;
                if (!UncompressBlock(payload, plain, m_buffer2.data(), out) || out < 0 || out > blockSize)
                    throw EArchiverUncompress(Msg(QStringLiteral("CouldNotUncompressBlock")));
                data = m_buffer2.data();
                count = out;
            }
            if (written + count > entry.Size)
                RaiseCorrupt(entry);
            if (destination && destination->write(reinterpret_cast<const char *>(data), count) != count)
                throw EArchiver(Msg(QStringLiteral("WriteError"), {destination->fileName()}));
            written += count;
            consumed += length + kBlockHeaderSize;
            ui().processEvents();
        }
        if (m_pieceComplete)
            break;
        piece = NextPiece(piece);
        MarkPiece(piece);
        if (piece.StartOffset != written)
            RaiseCorrupt(entry);
    }
    if (written != entry.Size && !Options().contains(oOpenSingleSegment))
        RaiseCorrupt(entry);
}

// ---------------------------------------------------------------------------
// Operations

std::vector<TFileEntry> TCustomExtractor::ListFiles()
{
    std::vector<TFileEntry> entries;
    if (CheckBusy())
        return entries;
    Operation operation(*this, opExtract);
    WalkEntries([&](TFileEntry &entry) {
        entries.push_back(entry);
        SkipFileData(entry);
    });
    return entries;
}

void TCustomExtractor::CheckFiles()
{
    if (CheckBusy())
        return;
    Operation operation(*this, opExtract);
    WalkEntries([&](TFileEntry &entry) {
        try {
            ReadFileData(entry, nullptr);
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &error) {
            HandleError(error, entry);
            SkipRestOfFile();
        }
    });
}

void TCustomExtractor::ExtractFiles()
{
    if (m_extractPath.isEmpty())
        throw EArchiver(Msg(QStringLiteral("NeedExtractPath")));
    if (CheckBusy())
        return;
    Operation operation(*this, opExtract);
    WalkEntries([&](TFileEntry &entry) {
        const bool restore = Options().contains(oRestorePath);
        const QStringList folders = restore ? RestoredFolders(entry.Name) : QStringList();
        const QString folder = folders.isEmpty() ? m_extractPath : joinPath(m_extractPath, folders.join(QLatin1Char('/')));
        QString destPath = folder;
        bool accept = true;
        if (OnExtractFile)
            OnExtractFile(*this, entry, destPath, accept);
        if (!accept) {
            SkipFileData(entry);
            return;
        }
        MarkPiece(entry);
        try {
            ExtractEntry(entry, destPath, destPath == folder ? &folders : nullptr);
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &error) {
            HandleError(error, entry);
            SkipRestOfFile();
        }
    });
}

bool TCustomExtractor::ShouldWrite(const TFileEntry &entry, const QString &destFile)
{
    const QFileInfo info(destFile);
    const bool exists = info.exists() || info.isSymLink();
    if (!exists)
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
        return stored && info.lastModified().toLocalTime() < *stored;
    }
    case raAsk:
        break;
    }
    if (m_yesToAllOverwrite)
        return true;
    const QLocale locale(Language() == lgPortuguese ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                    : QLocale(QLocale::English, QLocale::UnitedStates));
    const std::optional<QDateTime> stored = daysToDateTime(entry.DateTime);
    Dialog dialog;
    dialog.kind = DialogKind::Confirmation;
    dialog.caption = Msg(QStringLiteral("ConfirmFileOverwrite"));
    dialog.text = Msg(QStringLiteral("ReplaceFile")) + QLatin1Char('\r') + destFile + QLatin1Char('\r')
        + QStringLiteral("%1 bytes  %2")
              .arg(locale.toString(info.size()), locale.toString(info.lastModified().toLocalTime(), QLocale::ShortFormat))
        + QStringLiteral("\r\r") + Msg(QStringLiteral("WithFile")) + QLatin1Char('\r') + entry.Name
        + QLatin1Char('\r')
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
    Abort();
}

void TCustomExtractor::ExtractEntry(const TFileEntry &entry, const QString &destFolder, const QStringList *folders)
{
    auto makeFolders = [&] {
        if (destFolder.isEmpty())
            throw Error(Msg(QStringLiteral("CannotCreateDir")));
        if (folders)
            createFoldersInside(m_extractPath, *folders);
        else
            ForceDirectories(destFolder);
    };
    if (entry.IsEmptyFolder()) {
        makeFolders();
        SkipFileData(entry);
        return;
    }
    const QString bare = ExtractFileName(entry.Name);
    if (!isSafeBareName(bare))
        throw EArchiver(Msg(QStringLiteral("UnsafeName"), {entry.Name}));
    const QString destFile = joinPath(destFolder, bare);
    if (!ShouldWrite(entry, destFile)) {
        SkipFileData(entry);
        return;
    }
    makeFolders();

    // The data goes to a temporary file beside the destination, which takes
    // its place only once every block has been read and checked: a wrong
    // password or a damaged block leaves an existing file as it was. A link
    // at the destination is replaced, never written through.
    const QFileInfo existing(destFile);
    if (existing.isDir())
        throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {destFile}));
    if (existing.isSymLink())
        QFile::remove(destFile);
    else if (existing.isFile())
        clearReadOnly(destFile);
    QSaveFile file(destFile);
    if (!file.open(QIODevice::WriteOnly))
        throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {destFile}));
    ReadFileData(entry, &file);
    if (!file.flush()) // before the date, which a later write would change
        throw EArchiver(Msg(QStringLiteral("WriteError"), {destFile}));
    if (const std::optional<QDateTime> stamp = daysToDateTime(entry.DateTime); stamp && entry.DateTime != 0)
        file.setFileTime(*stamp, QFileDevice::FileModificationTime);
    if (!file.commit())
        throw EArchiver(Msg(QStringLiteral("WriteError"), {destFile}));
    setFileAttributes(destFile, entry.Attributes);
    if (OnFileExtracted)
        OnFileExtracted(*this, entry, destFolder);
}

} // namespace orvo
