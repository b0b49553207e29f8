/*
 * Provides the base of the archive component: it owns the archive file stream and its parsed
 * header, opens, closes and moves between segment files, and lazily builds the message table
 * behind every text. Opening goes DoOpen, then OpenStream and ReadHeader or CreateArchive, then
 * AfterOpen; any failure closes again. Operations nest, and only the outermost
 * StartOperation/FinishOperation pair allocates buffers, cipher and worker pipeline. Errors met on
 * a file go through HandleError, which continues, asks or rethrows. The root's own block
 * transforms pass data through unchanged and cannot uncompress; subclasses override them and
 * CreateCipher.
 */
#include "archive/TArchiverRoot.h"

#include "archive/ArchiveFileInfo.h"
#include "archive/ArchiveFormat.h"
#include "archive/MessageTables.h"
#include "platform/PathNames.h"
#include "platform/TextCodec.h"
#include "ui/Abort.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <ctime>
#include <thread>

namespace orvo {

TArchiverRoot::TArchiverRoot() = default;

TArchiverRoot::~TArchiverRoot()
{
    try {
        // Inside a destructor, virtual calls made by DoClose resolve to this class's versions, not
        // to those of an already destroyed subclass.
        DoClose();
    } catch (...) {
        // A failing close must not escape a destructor; the stream is gone anyway.
    }
}

void TArchiverRoot::SetBlockSize(int value)
{
    // A value outside 1024..kMaxBlockSize is ignored without error, and the previous size stays.
    if (value >= 1024 && value <= kMaxBlockSize)
        m_blockSize = value;
}

int TArchiverRoot::EffectiveThreads() const
{
    // A positive setting wins; otherwise the hardware thread count is used, or 1 when the library
    // reports 0.
    if (m_threads > 0)
        return m_threads;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

void TArchiverRoot::SetFileName(const QString &value)
{
    if (value == m_fileName || CheckBusy()) // no other archive in the middle of an operation
        return;
    // The old archive is closed first so its closing header writes reach the old file. Folders the
    // user picked for the old segments are dropped.
    DoClose();
    m_fileName = value;
    m_segmentFolders.clear();
}

void TArchiverRoot::SetLanguage(TLanguage value)
{
    m_language = value;
    // Only a table that already exists is reloaded; otherwise Messages loads the language when the
    // table is first needed.
    if (m_messages)
        m_messages->Load(value);
}

TMessages &TArchiverRoot::Messages()
{
    if (!m_messages) {
        // Made through the virtual CreateMessages, so a subclass's table with its extra keys is
        // the one loaded.
        m_messages = CreateMessages();
        m_messages->Load(m_language);
    }
    return *m_messages;
}

std::unique_ptr<TMessages> TArchiverRoot::CreateMessages()
{
    return std::make_unique<TMessages>();
}

QString TArchiverRoot::Msg(const QString &key, const QStringList &arguments)
{
    return Messages().Format(key, arguments);
}

void TArchiverRoot::RaiseReadError()
{
    // Names the file of the open stream, which may be a later segment, and falls back to the
    // archive name.
    throw EArchiver(Msg(QStringLiteral("ReadError"), {m_stream ? m_stream->fileName() : m_fileName}));
}

std::int32_t TArchiverRoot::tickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds of the monotonic clock, cut to the low 32 bits. The value wraps every 2^32 ms
    // (about 49.7 days) and is negative in the upper half of that range.
    const std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec / 1000000);
    return std::int32_t(std::uint32_t(ms));
}

// ---------------------------------------------------------------------------
// Stream access

void TArchiverRoot::ReadExact(void *data, qint64 length)
{
    // A zero length succeeds even without a stream. A negative length or a short read raises
    // ReadError.
    if (length == 0)
        return;
    if (!m_stream || length < 0 || m_stream->read(static_cast<char *>(data), length) != length)
        RaiseReadError();
}

void TArchiverRoot::WriteAll(const void *data, qint64 length)
{
    // A partial write counts as a failure just like a missing stream.
    if (!m_stream || m_stream->write(static_cast<const char *>(data), length) != length)
        throw EArchiver(Msg(QStringLiteral("WriteError"), {m_stream ? m_stream->fileName() : m_fileName}));
}

void TArchiverRoot::Seek(qint64 position)
{
    // No stream, a negative position or a refused seek all raise ReadError.
    if (!m_stream || position < 0 || !m_stream->seek(position))
        RaiseReadError();
}

qint64 TArchiverRoot::Position() const
{
    return m_stream ? m_stream->pos() : 0;
}

qint64 TArchiverRoot::StreamSize() const
{
    return m_stream ? m_stream->size() : 0;
}

// ---------------------------------------------------------------------------
// Header

std::int32_t TArchiverRoot::GetSignature()
{
    std::int32_t signature = kArchiveSignature;
    // A handler may replace the default signature; writing and checking both go through this, so
    // they agree.
    if (OnGetSignature)
        OnGetSignature(*this, signature);
    return signature;
}

void TArchiverRoot::WriteHeader()
{
    m_header.Signature = GetSignature();
    m_header.UserData.fill(0);
    // The increment goes only into the copy that is written. For example, FileCount 4 in memory
    // while a fifth file is being written puts 5 on disk and leaves m_header at 4.
    TArchiveHeader onDisk = m_header;
    if (m_writingFile)
        ++onDisk.SegmentTotals.FileCount; // a header written in the middle of a file counts it
    // Remembers that a later segment changed, so UpdateFirstSegment copies the totals into segment
    // 1 at close.
    if (m_header.SegmentNumber > 1)
        m_wroteLaterSegment = true;
    const QByteArray bytes = serializeHeader(onDisk);
    // The header always sits at offset 0, and the stream is left just after it.
    Seek(0);
    WriteAll(bytes.constData(), bytes.size());
    AfterHeaderUpdate();
}

bool TArchiverRoot::ReadHeader()
{
    Seek(0);
    const qint64 size = StreamSize();
    std::uint8_t fixed[kHeaderFixedSize];
    // False means only "not an archive": too short for the 4-byte signature, or another signature.
    // Once the signature matches, a short or damaged header raises ReadError instead.
    if (size < 4)
        return false;
    ReadExact(fixed, 4);
    if (readInt32(fixed) != GetSignature())
        return false;
    if (size < kHeaderFixedSize)
        RaiseReadError();
    ReadExact(fixed + 4, kHeaderFixedSize - 4);
    TArchiveHeader header;
    std::int32_t commentLength = 0;
    parseHeaderFixed(fixed, header, &commentLength);
    // Versions 0 and 1 are accepted.
    if (header.Version > 1)
        throw Error(Msg(QStringLiteral("UnknownVersion")));
    // A damaged header must not lead to absurd allocations or positions.
    if (commentLength < 0 || commentLength > size - kHeaderFixedSize || header.BlockSize < 1
        || header.BlockSize > kMaxBlockSize || header.SegmentNumber < 1 || header.SegmentNumber > 0xFFFF
        || header.DataEnd < kHeaderFixedSize + commentLength)
        RaiseReadError();
    // The comment bytes follow the fixed part. m_header is replaced only after every check and
    // read has passed.
    header.Comment.resize(commentLength);
    ReadExact(header.Comment.data(), commentLength);
    m_header = header;
    return true;
}

// ---------------------------------------------------------------------------
// Open and close

bool TArchiverRoot::CheckBusy()
{
    if (!IsBusy())
        return false;
    // The warning appears only with oShowBusyMessage; the caller learns the archive is busy either
    // way.
    if (m_options.contains(oShowBusyMessage))
        ShowMessageBox(DialogKind::Warning, Msg(QStringLiteral("ArchiverBusy"), {ClassName()}));
    return true;
}

void TArchiverRoot::Open()
{
    // An archive that is already open, or one that is busy, is left untouched.
    if (m_open || CheckBusy())
        return;
    DoOpen();
}

void TArchiverRoot::Close()
{
    if (CheckBusy())
        return;
    DoClose();
}

bool TArchiverRoot::OpenStream(const QString &path)
{
    auto stream = std::make_unique<QFile>(path);
    bool readOnly = false;
    // A file without the owner's write permission goes straight to read-only. A read-write open
    // that fails for another reason also falls back to read-only. ExistingOnly keeps both attempts
    // from creating a file.
    const bool readOnlyFile = !(QFile::permissions(path) & QFileDevice::WriteOwner);
    if (readOnlyFile || !stream->open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        readOnly = true;
        if (!stream->open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
            return false;
    }
    // The previous stream is replaced only on success; on failure it stays as it was.
    m_stream = std::move(stream);
    m_readOnly = readOnly;
    return true;
}

void TArchiverRoot::DoOpen()
{
    if (m_open)
        return;
    m_opening = true;
    // Clears m_opening on every way out, exceptions included, so the flag only spans this call.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_opening};
    BeforeOpen();
    if (OnBeforeOpen)
        OnBeforeOpen(*this);
    if (m_fileName.isEmpty())
        throw EArchiver(Msg(QStringLiteral("FileNameNeeded")));
    try {
        const QFileInfo info(m_fileName);
        // A dangling symbolic link counts as present. It goes to OpenStream, which fails on it,
        // rather than to CreateArchive.
        if (!info.exists() && !info.isSymLink()) {
            CreateArchive();
        } else {
            if (info.isDir() || !OpenStream(m_fileName))
                throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {m_fileName}));
            if (!ReadHeader())
                throw EArchiver(Msg(QStringLiteral("BadSignature"), {m_fileName}));
        }
        // The id is kept so that every segment opened later can be checked against it.
        m_archiveId = m_header.ArchiveId;
        if (OnAcceptArchive) {
            bool accept = true;
            OnAcceptArchive(*this, m_header, accept);
            if (!accept)
                throw EArchiver(Msg(QStringLiteral("AcceptArchiveFailed")));
        }
        m_open = true;
        AfterOpen();
        if (OnAfterOpen)
            OnAfterOpen(*this);
    } catch (...) {
        // m_open is set only after acceptance. An earlier failure therefore makes DoClose just
        // drop the stream, while a failure from AfterOpen on gets a full close.
        DoClose();
        throw;
    }
}

void TArchiverRoot::DoClose()
{
    // When the archive is not open, only a stream left by a failed open is dropped, and no close
    // events run.
    if (!m_open) {
        m_stream.reset();
        m_readOnly = false;
        return;
    }
    BeforeClose();
    if (OnBeforeClose)
        OnBeforeClose(*this);
    // The first error is held back so the stream, password and header are still reset and the
    // after-close events still run; it is rethrown at the end.
    std::exception_ptr failure;
    try {
        // With oCreateReadOnly, a writable archive gets afReadOnly stored in its header when it is
        // closed.
        if (m_options.contains(oCreateReadOnly) && !(m_header.Flags & afReadOnly) && !m_readOnly) {
            m_header.Flags |= afReadOnly;
            WriteHeader();
        }
        UpdateFirstSegment();
    } catch (...) {
        failure = std::current_exception();
    }
    m_stream.reset();
    ForgetPassword();
    m_open = false;
    m_readOnly = false;
    m_header = TArchiveHeader();
    AfterClose();
    if (OnAfterClose)
        OnAfterClose(*this);
    if (failure)
        std::rethrow_exception(failure);
}

void TArchiverRoot::CreateArchive()
{
    // The root cannot create archives, so opening a missing file fails unless a subclass overrides
    // this.
    throw EArchiver(Msg(QStringLiteral("CanNotCreateArchive")));
}

// ---------------------------------------------------------------------------
// Segments

QString TArchiverRoot::GetSegmentName(int segment) const
{
    if (segment <= 1)
        return ExtractFileName(m_fileName);
    // Cuts the extension and a trailing "-digits" from the name, then adds the number padded to
    // three digits. Segment 12 of a name whose base is "data" or "data-002" gives "data-012.mmm",
    // and segment 1234 gives "data-1234.mmm".
    QString base = ExtractFileName(m_fileName);
    const QString extension = ExtractFileExt(base);
    base.chop(extension.size());
    static const QRegularExpression suffix(QStringLiteral("-\\d+$"));
    base.remove(suffix);
    return QStringLiteral("%1-%2.mmm").arg(base).arg(segment, 3, 10, QLatin1Char('0'));
}

QString TArchiverRoot::SegmentPath(int segment) const
{
    if (segment <= 1)
        return m_fileName;
    const auto folder = m_segmentFolders.find(segment);
    // A folder the user gave for this segment wins over the archive's own folder.
    const QString dir = folder != m_segmentFolders.end() ? folder->second : ExtractFileDir(m_fileName);
    return joinPath(dir, GetSegmentName(segment));
}

void TArchiverRoot::OpenSegment(int segment, bool forReading)
{
    // Same range as the segment numbers ReadHeader accepts.
    if (segment < 1 || segment > 0xFFFF)
        RaiseReadError();
    QString path = SegmentPath(segment);
    // Only reading asks the user. The question repeats until the path exists, and cancelling
    // aborts the whole operation.
    while (forReading && !QFileInfo::exists(path)) {
        const std::optional<QString> folder =
            AskText(Msg(QStringLiteral("SystemMessage")),
                    Msg(QStringLiteral("LocateSegment"), {QString::number(segment), m_fileName}), false);
        if (!folder)
            Abort();
        m_segmentFolders[segment] = *folder;
        path = SegmentPath(segment);
    }
    // The current segment is closed before the next one opens, so at most one is open. After a
    // failure, no stream remains.
    m_stream.reset();
    if (!OpenStream(path))
        throw EArchiver(Msg(QStringLiteral("CannotCreateFile"), {path}));
    if (!ReadHeader())
        throw EArchiver(Msg(QStringLiteral("BadSignature"), {path}));
    // A segment of another archive, or one renamed to the wrong number, is refused.
    if (m_header.ArchiveId != m_archiveId || m_header.SegmentNumber != segment)
        throw EArchiver(Msg(QStringLiteral("WrongSegment"), {QString::number(segment)}));
}

void TArchiverRoot::GoToFirstSegment()
{
    if (m_header.SegmentNumber != 1)
        OpenSegment(1, true);
    else if (!ReadHeader()) // reread: another program may have added meanwhile
        throw EArchiver(Msg(QStringLiteral("BadSignature"), {m_fileName}));
}

void TArchiverRoot::GoToLastSegment()
{
    if (m_options.contains(oOpenSingleSegment))
        return;
    // Follows the chain one segment at a time; each header says whether it is the last one.
    while (!(m_header.Flags & afFinalSegment))
        OpenSegment(m_header.SegmentNumber + 1, true);
}

void TArchiverRoot::UpdateFirstSegment()
{
    // The flag is cleared before any check, so a failing update is not retried at the next close.
    const bool behind = m_wroteLaterSegment;
    m_wroteLaterSegment = false;
    if (!behind || m_header.SegmentNumber == 1 || m_readOnly || m_options.contains(oDoNotUpdateFirstSegment))
        return;
    // The totals of the current header are kept, because OpenSegment replaces m_header with
    // segment 1's header.
    const TArchiveTotals totals = m_header.ArchiveTotals;
    OpenSegment(1, true);
    // Segment 1 may only open read-only, and then it keeps its old totals.
    if (m_readOnly)
        return;
    m_header.ArchiveTotals = totals;
    WriteHeader();
}

// ---------------------------------------------------------------------------
// Operations

void TArchiverRoot::StartOperation(TOperation operation)
{
    // Only the outermost call resets the per-operation answers and records the operation.
    if (m_nesting == 0) {
        m_yesToAllErrors = false;
        m_yesToAllOverwrite = false;
        m_errorPropagating = false;
        m_operation = operation;
    }
    ++m_nesting;
    try {
        DoOpen();
        if (m_nesting == 1) {
            // For example, a block size of 65536 gives 66191 plus 16 bytes per buffer.
            const std::size_t size = std::size_t(BlockBufferSize()) + 16; // room for padding and count byte
            m_buffer1.assign(size, 0);
            m_buffer2.assign(size, 0);
            m_cipher = CreateCipher();
            // The key schedule runs once per password, not once per block:
            // the keyed tables are the same every time.
            if (m_cipher && m_passwordKnown)
                m_cipher->SetKey(reinterpret_cast<const std::uint8_t *>(m_keyBytes.constData()),
                                 std::size_t(m_keyBytes.size()));
            Messages(); // made here: the workers only read it
            if (OnStartOperation)
                OnStartOperation(*this);
        }
    } catch (...) {
        // Undoes the increment and, at the outermost level, releases whatever was already set up.
        FinishOperation();
        throw;
    }
}

void TArchiverRoot::FinishOperation()
{
    if (--m_nesting > 0)
        return;
    // Also sets a count that went below zero back to 0.
    m_nesting = 0;
    m_operation = opNone;
    // The pipeline goes before the cipher and buffers, which the block transforms of a subclass
    // use.
    m_pipeline.reset(); // waits for the blocks still being worked on
    m_buffer1 = {};
    m_buffer2 = {};
    m_cipher.reset();
    // An encrypted archive keeps its password for the next operation; any other archive's password
    // is wiped.
    if (!(m_header.Flags & afCrypted))
        ForgetPassword();
    if (OnFinishOperation)
        OnFinishOperation(*this);
}

BlockPipeline &TArchiverRoot::Pipeline()
{
    if (!m_pipeline) // made at the first block, so that listing starts no threads
        m_pipeline = std::make_unique<BlockPipeline>(EffectiveThreads(), std::size_t(BlockBufferSize()) + 16,
                                                     [this](BlockJob &job) { TransformBlock(job); });
    return *m_pipeline;
}

int TArchiverRoot::BlockBufferSize() const
{
    // An open archive's own block size wins over the setting; 65536 gives 65536 + 655 = 66191.
    const int blockSize = m_header.BlockSize > 0 ? m_header.BlockSize : m_blockSize;
    return blockSize + blockSize / 100;
}

std::unique_ptr<TCrypto> TArchiverRoot::CreateCipher()
{
    // Without a cipher there is no encryption, and StartOperation and EnsurePassword skip SetKey.
    return nullptr;
}

// ---------------------------------------------------------------------------
// Password

void TArchiverRoot::ForgetPassword()
{
    // The characters are overwritten before the strings are emptied, not just dropped.
    m_password.fill(QLatin1Char('\0'));
    m_password.clear();
    m_keyBytes.fill('\0');
    m_keyBytes.clear();
    m_passwordKnown = false;
}

void TArchiverRoot::EnsurePassword(bool adding)
{
    if (m_passwordKnown)
        return;
    if (adding)
        EnterCryptKey();
    else
        RequestCryptKey();
    // The password counts as known even when empty, so it is not asked for again while it is kept.
    m_passwordKnown = true;
    // 8 to 65 characters are the key; any other length enciphers with the
    // initial tables alone.
    const qsizetype length = m_password.size();
    // A 5-character password gives an empty key, while a 12-character one gives its 12
    // Windows-1252 bytes.
    m_keyBytes = length >= 8 && length <= 65 ? toWindows1252(m_password) : QByteArray();
    if (m_cipher)
        m_cipher->SetKey(reinterpret_cast<const std::uint8_t *>(m_keyBytes.constData()),
                         std::size_t(m_keyBytes.size()));
}

void TArchiverRoot::EnterCryptKey()
{
    // A handler's answer is taken as is, with no minimum length and no confirmation.
    if (OnEnterCryptKey) {
        QString key;
        OnEnterCryptKey(*this, key);
        m_password = key;
        return;
    }
    for (;;) {
        const std::optional<QString> key = AskPassword(Msg(QStringLiteral("EnterCryptKey")));
        if (!key)
            Abort();
        // A password that is too short shows a warning and starts again from the first prompt.
        if (key->size() < MinKeySize()) {
            ShowMessageBox(DialogKind::Warning, Msg(QStringLiteral("KeyTooShort"), {QString::number(MinKeySize())}));
            continue;
        }
        const std::optional<QString> again = AskPassword(Msg(QStringLiteral("ConfirmCryptKey")));
        if (!again)
            Abort();
        // A confirmation that differs starts the whole exchange over.
        if (*again != *key) {
            ShowMessageBox(DialogKind::Warning, Msg(QStringLiteral("KeyNotConfirmed")));
            continue;
        }
        m_password = *key;
        return;
    }
}

void TArchiverRoot::RequestCryptKey()
{
    if (OnRequestCryptKey) {
        QString key;
        OnRequestCryptKey(*this, key);
        m_password = key;
        return;
    }
    // For reading, the user is asked once, with no length check.
    const std::optional<QString> key = AskPassword(Msg(QStringLiteral("EnterDecryptKey")));
    if (!key)
        Abort();
    m_password = *key;
}

// ---------------------------------------------------------------------------
// Dialogs

Answer TArchiverRoot::ShowMessageBox(DialogKind kind, const QString &text)
{
    QString captionKey;
    // The caption key comes from the dialog kind, and the text is shown as given.
    switch (kind) {
    case DialogKind::Warning:
        captionKey = QStringLiteral("Warning");
        break;
    case DialogKind::Error:
        captionKey = QStringLiteral("Error");
        break;
    case DialogKind::Information:
        captionKey = QStringLiteral("Information");
        break;
    case DialogKind::Confirmation:
        captionKey = QStringLiteral("Confirmation");
        break;
    }
    Dialog dialog;
    dialog.kind = kind;
    dialog.caption = Msg(captionKey);
    dialog.text = text;
    // There is a single Ok button, and closing the dialog also counts as Ok.
    dialog.buttons = {{Answer::Ok, Msg(QStringLiteral("Ok"))}};
    dialog.closeAnswer = Answer::Ok;
    return ui().ask(dialog);
}

std::optional<QString> TArchiverRoot::AskText(const QString &caption, const QString &prompt, bool masked)
{
    InputRequest request;
    request.caption = caption;
    request.prompt = prompt;
    request.masked = masked;
    // The button texts come from the message table, so they follow the chosen language.
    request.okText = Msg(QStringLiteral("Ok"));
    request.cancelText = Msg(QStringLiteral("Cancel"));
    return ui().input(request);
}

std::optional<QString> TArchiverRoot::AskPassword(const QString &prompt)
{
    return AskText(Msg(QStringLiteral("SystemMessage")), prompt, true);
}

// ---------------------------------------------------------------------------
// Error policy

namespace {

// A long file name shortened to at most 50 characters, keeping its end.
QString shortName(const QString &name)
{
    constexpr int kMax = 50;
    // An 80-character path ending in a 20-character name keeps its first 26 characters, then
    // "...\", then the name: exactly 50. A name of 46 or more characters gives "..." plus the last
    // 47 characters.
    if (name.size() <= kMax)
        return name;
    const QString bare = ExtractFileName(name);
    if (bare.size() + 4 >= kMax)
        return QStringLiteral("...") + name.right(kMax - 3);
    const int head = kMax - 3 - int(bare.size()) - 1;
    return name.left(head) + QStringLiteral("...\\") + bare;
}

} // namespace

void TArchiverRoot::HandleError(const std::exception_ptr &error, const TFileEntry &entry, qint64 size)
{
    try {
        // Rethrowing recovers the type: EAbort leaves unchanged, any other std::exception goes to
        // the policy, and anything else is not caught here.
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        HandleError(e, entry, size);
    }
}

void TArchiverRoot::RaiseBlockFault(int fault)
{
    switch (fault) {
    case bfCompress:
        throw EArchiverCompress(Msg(QStringLiteral("CouldNotCompressBlock")));
    case bfUncompress:
        throw EArchiverUncompress(Msg(QStringLiteral("CouldNotUncompressBlock")));
    case bfBadKey:
        throw EArchiverBadKey(Msg(QStringLiteral("BadKey")));
    default:
        // Any fault code not listed above is reported as BadCRC.
        throw EArchiverBadCRC(Msg(QStringLiteral("BadCRC")));
    }
}

void TArchiverRoot::HandleError(const std::exception &error, const TFileEntry &entry, qint64 size)
{
    TErrorAction action = m_errorAction;
    // The handler sees the configured action and may change it for this error.
    if (OnError)
        OnError(*this, error, entry, action);
    bool goOn = false;
    switch (action) {
    case eaContinue:
        goOn = true;
        break;
    case eaAbort:
        break;
    case eaAsk:
        // After "Yes to all", later errors in the same operation continue without asking;
        // StartOperation clears this.
        if (m_yesToAllErrors) {
            goOn = true;
            break;
        }
        {
            // Dates and numbers use pt-BR when the language is or resolves to Portuguese, and
            // en-US otherwise.
            QLocale locale =
                m_language == lgPortuguese || (m_language == lgAutomatic && automaticLanguage() == lgPortuguese)
                ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                : QLocale(QLocale::English, QLocale::UnitedStates);
            const std::optional<QDateTime> date = daysToDateTime(entry.DateTime);
            const QString when = date ? locale.toString(*date, QLocale::ShortFormat) : QString();
            Dialog dialog;
            dialog.kind = DialogKind::Confirmation;
            dialog.caption = Msg(QStringLiteral("Confirmation"));
            dialog.text = Msg(QStringLiteral("Error")) + QStringLiteral(" : ") + messageOf(error) + QLatin1Char('\r')
                + Msg(QStringLiteral("AFile")) + QStringLiteral(" : ") + shortName(entry.Name) + QLatin1Char('\r')
                + QStringLiteral("%1 bytes  %2").arg(locale.toString(qlonglong(size >= 0 ? size : entry.Size)), when)
                + QStringLiteral("\r\r") + Msg(QStringLiteral("CanContinue"));
            dialog.buttons = {{Answer::Yes, Msg(QStringLiteral("Yes"))},
                              {Answer::YesToAll, Msg(QStringLiteral("YesToAll"))},
                              {Answer::No, Msg(QStringLiteral("No"))}};
            // Closing the dialog counts as No.
            dialog.closeAnswer = Answer::No;
            const Answer answer = ui().ask(dialog);
            if (answer == Answer::YesToAll)
                m_yesToAllErrors = true;
            goOn = answer == Answer::Yes || answer == Answer::YesToAll;
        }
        break;
    }
    if (goOn)
        return;
    // When the user was asked or a handler decided, the whole operation is aborted. Otherwise the
    // original error is marked as propagating and rethrown.
    if (m_errorAction == eaAsk || OnError)
        Abort();
    m_errorPropagating = true;
    // A bare throw needs an exception being handled; the overload above calls this from inside its
    // catch block.
    throw; // the error itself goes on to the caller
}

// ---------------------------------------------------------------------------
// Block transforms of the root: none.

bool TArchiverRoot::UncompressBlock(const std::uint8_t *, int, std::uint8_t *, int &)
{
    // The root cannot uncompress, so every compressed block fails here.
    return false;
}

bool TArchiverRoot::DecryptBlock(std::uint8_t *, int length, int &newLength)
{
    // Decryption passes data through: the length stays and success is reported.
    newLength = length;
    return true;
}

bool TArchiverRoot::CompressBlock(const std::uint8_t *, int inLength, std::uint8_t *, int &outLength)
{
    outLength = inLength; // not shorter: stored
    return true;
}

void TArchiverRoot::EncryptBlock(std::uint8_t *, int length, int &newLength)
{
    // Encryption passes data through, with the length unchanged.
    newLength = length;
}

} // namespace orvo
