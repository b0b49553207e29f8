#pragma once

#include "archive/ArchiveTypes.h"
#include "archive/BlockPipeline.h"
#include "archive/EArchiver.h"
#include "archive/TCrypto.h"
#include "archive/TMessages.h"
#include "ui/UserInterface.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvo {

// Base of the archive component: the archive file and its header, the
// settings, the message holder, the password, the busy state of operations,
// the error policy and the component's dialogs. Reading is added by
// TCustomExtractor, writing by TCustomArchiver, the zlib and Blowfish block
// transforms by TArchiver.
class TArchiverRoot {
public:
    enum TOperation { opNone, opAdd, opExtract };

    using CryptKeyEvent = std::function<void(TArchiverRoot &sender, QString &key)>;
    using ErrorEvent = std::function<void(TArchiverRoot &sender, const std::exception &error, const TFileEntry &entry,
                                          TErrorAction &action)>;
    using AcceptArchiveEvent = std::function<void(TArchiverRoot &sender, const TArchiveHeader &header, bool &accept)>;
    using GetSignatureEvent = std::function<void(TArchiverRoot &sender, std::int32_t &signature)>;
    using NotifyEvent = std::function<void(TArchiverRoot &sender)>;

    TArchiverRoot();
    virtual ~TArchiverRoot();
    TArchiverRoot(const TArchiverRoot &) = delete;
    TArchiverRoot &operator=(const TArchiverRoot &) = delete;

    // Opens the archive named by FileName, creating it when it does not
    // exist. Nothing happens when it is open already or the component is busy.
    void Open();
    // Nothing happens while the component is busy.
    void Close();

    bool IsOpen() const { return m_open; }
    bool IsBusy() const { return m_nesting > 0; }
    // The archive file could only be opened for reading, or the header
    // marks the archive read-only.
    bool IsReadOnly() const { return m_readOnly || (m_header.Flags & afReadOnly); }
    const TArchiveHeader &Header() const { return m_header; }
    virtual QString ClassName() const { return QStringLiteral("TArchiverRoot"); }

    // Properties.
    int BlockSize() const { return m_blockSize; }
    void SetBlockSize(int value);
    TErrorAction ErrorAction() const { return m_errorAction; }
    void SetErrorAction(TErrorAction value) { m_errorAction = value; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &value);
    TLanguage Language() const { return m_language; }
    void SetLanguage(TLanguage value);
    TMessages &Messages();
    TOptions Options() const { return m_options; }
    void SetOptions(const TOptions &value) { m_options = value; }
    // Threads that transform blocks (compress, checksum, encipher, and back);
    // 0, the default, takes one per processor core. The archive written is
    // the same whatever the number.
    int Threads() const { return m_threads; }
    void SetThreads(int value) { m_threads = value < 0 ? 0 : value; }
    int EffectiveThreads() const;

    // Events.
    CryptKeyEvent OnEnterCryptKey;
    CryptKeyEvent OnRequestCryptKey;
    ErrorEvent OnError;
    AcceptArchiveEvent OnAcceptArchive;
    GetSignatureEvent OnGetSignature;
    NotifyEvent OnBeforeOpen;
    NotifyEvent OnAfterOpen;
    NotifyEvent OnBeforeClose;
    NotifyEvent OnAfterClose;
    NotifyEvent OnStartOperation;
    NotifyEvent OnFinishOperation;

    // The largest BlockSize accepted, from the property or from a header.
    static constexpr int kMaxBlockSize = 8 * 1024 * 1024;

protected:
    // Overridable operations.
    virtual std::unique_ptr<TMessages> CreateMessages();
    virtual std::int32_t GetSignature();
    virtual int GetHeaderSize() const { return m_header.Size(); }
    virtual void WriteHeader();
    // False when the signature does not match; other faults raise.
    virtual bool ReadHeader();
    virtual void StartOperation(TOperation operation);
    virtual void FinishOperation();
    virtual std::unique_ptr<TCrypto> CreateCipher();
    virtual void EnterCryptKey();
    virtual void RequestCryptKey();
    virtual int MinKeySize() const { return 10; }
    virtual int BlockBufferSize() const;
    virtual QString GetSegmentName(int segment) const;
    virtual void BeforeOpen() {}
    virtual void AfterOpen() {}
    virtual void BeforeClose() {}
    virtual void AfterClose() {}
    virtual void AfterHeaderUpdate() {}
    virtual void CreateArchive();
    virtual Answer ShowMessageBox(DialogKind kind, const QString &text);
    virtual std::optional<QString> AskText(const QString &caption, const QString &prompt, bool masked);
    virtual std::optional<QString> AskPassword(const QString &prompt);
    // Block transforms; the root has none.
    virtual bool UncompressBlock(const std::uint8_t *in, int inLength, std::uint8_t *out, int &outLength);
    virtual bool DecryptBlock(std::uint8_t *data, int length, int &newLength);
    virtual bool CompressBlock(const std::uint8_t *in, int inLength, std::uint8_t *out, int &outLength);
    virtual void EncryptBlock(std::uint8_t *data, int length, int &newLength);
    virtual int GetZlibLevel() const { return -1; }

    // Runs one operation for its scope: busy, buffers, yes-to-all answers.
    class Operation {
    public:
        Operation(TArchiverRoot &owner, TOperation operation) : m_owner(owner) { m_owner.StartOperation(operation); }
        ~Operation() { m_owner.FinishOperation(); }
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

    private:
        TArchiverRoot &m_owner;
    };

    // Shows ArchiverBusy when asked to; true when busy.
    bool CheckBusy();
    void DoOpen();
    void DoClose();

    QString Msg(const QString &key, const QStringList &arguments = {});
    [[noreturn]] void RaiseReadError();

    // Error policy for a file that failed: returns to continue, throws to stop
    // (the silent abort when the person has seen the error). Must be called
    // while `error` is being handled. The continue query shows `size` when
    // given (a file too large for the entry's 32-bit size), else the entry's.
    void HandleError(const std::exception &error, const TFileEntry &entry, qint64 size = -1);
    // The same for a failure kept from earlier.
    void HandleError(const std::exception_ptr &error, const TFileEntry &entry, qint64 size = -1);

    // What a block transform on a worker thread found wrong.
    enum BlockFault { bfNone, bfCompress, bfUncompress, bfBadCRC, bfBadKey };
    [[noreturn]] void RaiseBlockFault(int fault);
    // The pipeline of the running operation (made by StartOperation).
    BlockPipeline &Pipeline();
    // The work that the pipeline's threads do for an operation.
    virtual void TransformBlock(BlockJob &job) {}

    // The password of the running operation, asked once.
    void EnsurePassword(bool adding);
    const QByteArray &KeyBytes() const { return m_keyBytes; }
    void ForgetPassword();

    // Archive stream access; read faults raise ReadError, write faults WriteError.
    void ReadExact(void *data, qint64 length);
    void WriteAll(const void *data, qint64 length);
    void Seek(qint64 position);
    qint64 Position() const;
    qint64 StreamSize() const;

    // Segments. The path of segment n (1: FileName itself).
    QString SegmentPath(int segment) const;
    // Opens segment n of the archive in place of the current one; with
    // forReading a missing segment is asked for.
    void OpenSegment(int segment, bool forReading);
    void GoToFirstSegment();
    void GoToLastSegment();
    // Copies the archive totals into the first segment when the archive
    // ended in another one.
    void UpdateFirstSegment();
    // Opens an archive file: read-write when possible, else read-only.
    bool OpenStream(const QString &path);

    static std::int32_t tickCount();

    std::unique_ptr<QFile> m_stream;
    TArchiveHeader m_header;
    TFileEntry m_entry;
    QString m_password;
    bool m_passwordKnown = false;
    QByteArray m_keyBytes;
    bool m_open = false;
    bool m_opening = false;
    bool m_readOnly = false;
    bool m_writingFile = false; // the header on disk counts the file being written
    int m_nesting = 0;
    TOperation m_operation = opNone;
    std::vector<std::uint8_t> m_buffer1;
    std::vector<std::uint8_t> m_buffer2;
    std::unique_ptr<TCrypto> m_cipher; // keyed once per password, then only read
    std::unique_ptr<BlockPipeline> m_pipeline;
    bool m_errorPropagating = false; // the error policy let a file's error go on to the caller
    bool m_yesToAllErrors = false;
    bool m_yesToAllOverwrite = false;
    std::int32_t m_archiveId = 0;
    std::map<int, QString> m_segmentFolders; // segments kept in another folder
    bool m_wroteLaterSegment = false;        // the archive totals of segment 1 are behind

private:
    int m_blockSize = 65536;
    TErrorAction m_errorAction = eaAsk;
    QString m_fileName;
    TLanguage m_language = lgAutomatic;
    int m_threads = 0;
    std::unique_ptr<TMessages> m_messages;
    TOptions m_options{oStoreEmptyFolders, oCompress,    oEraseNewDisk, oConfirmFileDeletion,
                       oRecurseFolders,    oRestorePath, oSecureAccess, oShowBusyMessage};
};

} // namespace orvo
