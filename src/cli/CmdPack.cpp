// orvo pack: create, list, extract or test an archive of the package format.

#include "archive/ArchiveFileInfo.h"
#include "archive/StagedArchive.h"
#include "archive/TArchiver.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "platform/PathNames.h"
#include "platform/TextCodec.h"
#include "ui/ConsoleUserInterface.h"
#include "workspace/TD.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>

namespace orvo::cli {

namespace {

// A flag without a value: creating and reading both take the key from buildPackagePassword()
// instead of from the user.
const QCommandLineOption kPackageKey(QStringLiteral("package-key"),
                                     QStringLiteral("the password of the program's update packages"));
const QCommandLineOption kThreads(QStringLiteral("threads"),
                                  QStringLiteral("threads that work on the blocks (default: one per core)"),
                                  QStringLiteral("N"));

// Without --threads the archiver keeps its own default. A value such as "0", "300" or "two" is a
// usage error, not a silent fallback.
void setThreads(TArchiverRoot &a, const QCommandLineParser &parser)
{
    if (!parser.isSet(kThreads))
        return;
    bool ok = false;
    const int threads = parser.value(kThreads).toInt(&ok);
    if (!ok || threads < 1 || threads > 256)
        throw UsageError(QStringLiteral("--threads takes a number from 1 to 256"));
    a.SetThreads(threads);
}

// A header total as it reads: a damaged one (not a number, or no byte count
// at all) says so instead of passing for a number.
QString total(double value)
{
    // A real count is a whole, finite, non-negative number. The 9.0e15 ceiling stays under 2^53
    // (about 9.007e15), where doubles still hold every integer exactly, so the qint64 conversion
    // is exact. For example, 1234.5 prints "(damaged: 1234.5)" and 4096.0 prints "4096".
    if (!std::isfinite(value) || value < 0 || value > 9.0e15 || value != std::floor(value))
        return QStringLiteral("(damaged: %1)").arg(value);
    return QString::number(qint64(value));
}

// The archiver of the command line: an exact zlib level when one is given.
class PackArchiver : public TArchiver {
public:
    // -2 is outside zlib's 0 to 9, so it cannot be mistaken for a level that create sets.
    int level = -2; // -2: by CompressionLevel

protected:
    // Only the sentinel defers to the base class, which maps CompressionLevel; any other value
    // goes straight to zlib.
    int GetZlibLevel() const override { return level == -2 ? TArchiver::GetZlibLevel() : level; }
    // Without a terminal nobody can answer a prompt: say what was asked.
    std::optional<QString> AskText(const QString &caption, const QString &prompt, bool masked) override
    {
        // When the interface is not a ConsoleUserInterface the cast gives null, and the base
        // prompt is used unchanged.
        auto *console = dynamic_cast<ConsoleUserInterface *>(&ui());
        if (console && !console->interactive())
            throw Error(QStringLiteral("%1 (no terminal to answer)").arg(prompt));
        return TArchiver::AskText(caption, prompt, masked);
    }
};

// False also when the interface is not a console one, so callers then demand a password on the
// command line.
bool consoleIsInteractive()
{
    auto *console = dynamic_cast<ConsoleUserInterface *>(&ui());
    return console && console->interactive();
}

// The package settings of the program, errors stopping the command.
void setUp(PackArchiver &a, const QString &archive)
{
    // The same settings serve create, list, extract and test. create later replaces the file name
    // with the staging path and may drop oEncryptFiles; extract may add oRestorePath.
    a.SetFileName(archive);
    a.SetBlockSize(65536);
    a.SetCompressionLevel(clMaximum);
    a.SetErrorAction(eaAbort);
    a.SetRestoreAction(raOverwrite);
    a.SetPathStorage(psRelative);
    a.SetOptions({oStoreEmptyFolders, oCompress, oEraseNewDisk, oConfirmFileDeletion, oRecurseFolders, oSecureAccess,
                  oEncryptFiles, oShowBusyMessage});
}

// --password, --package-key, or the component's masked prompt at a terminal.
void setReadPassword(PackArchiver &a, const QCommandLineParser &parser)
{
    // Three ways to get the read key: the package key, --password, or a handler that fails at once
    // when no terminal can answer. With a terminal and neither option, OnRequestCryptKey is left
    // unset for the archiver to handle. Unlike create, no length check is made here.
    if (parser.isSet(kPackageKey)) {
        if (parser.isSet(QStringLiteral("password")))
            throw UsageError(QStringLiteral("--password and --package-key exclude each other"));
        a.OnRequestCryptKey = [](TArchiverRoot &, QString &key) { key = buildPackagePassword(); };
    } else if (parser.isSet(QStringLiteral("password"))) {
        const QString password = parser.value(QStringLiteral("password"));
        a.OnRequestCryptKey = [password](TArchiverRoot &, QString &key) { key = password; };
    } else if (!consoleIsInteractive()) {
        a.OnRequestCryptKey = [](TArchiverRoot &, QString &) {
            throw Error(QStringLiteral("the archive holds encrypted files: give --password"));
        };
    }
}

// Names only the bits known here. A header with none of them set gives an empty string, shown as
// "()".
QString flagNames(std::uint8_t flags)
{
    QStringList names;
    if (flags & afCrypted)
        names << QStringLiteral("encrypted");
    if (flags & afCompressed)
        names << QStringLiteral("compressed");
    if (flags & afSolid)
        names << QStringLiteral("solid");
    if (flags & afReadOnly)
        names << QStringLiteral("read-only");
    if (flags & afFinalSegment)
        names << QStringLiteral("last segment");
    return names.join(QStringLiteral(", "));
}

// A zero day count, or one daysToDateTime cannot convert, prints "-".
QString entryDate(double days)
{
    const std::optional<QDateTime> date = days != 0 ? daysToDateTime(days) : std::nullopt;
    return date ? date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-");
}

// Checks every option and path before opening anything. The archive is written under a staging
// name and gets its real name only at the end. The output line reports the stored totals and the
// final file size.
int create(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("password"), QStringLiteral("password of the files"), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("no-encrypt"), QStringLiteral("store the files unencrypted")});
    parser.addOption({QStringLiteral("level"), QStringLiteral("zlib level 0-9"), QStringLiteral("N")});
    parser.addOption(kPackageKey);
    parser.addOption(kThreads);
    parseArguments(parser, args, 2, -1);
    const QStringList positional = parser.positionalArguments();
    const QString archive = positional.front();
    const QStringList inputs = positional.mid(1);

    PackArchiver a;
    setUp(a, archive);
    setThreads(a, parser);
    if (parser.isSet(QStringLiteral("level"))) {
        bool ok = false;
        const int level = parser.value(QStringLiteral("level")).toInt(&ok);
        if (!ok || level < 0 || level > 9)
            throw UsageError(QStringLiteral("--level takes a number from 0 to 9"));
        a.level = level;
    }
    // Order matters: --package-key is checked first and refuses the other two, then --no-encrypt,
    // then --password, and last the terminal check.
    const bool encrypt = !parser.isSet(QStringLiteral("no-encrypt"));
    if (parser.isSet(kPackageKey)) {
        if (!encrypt || parser.isSet(QStringLiteral("password")))
            throw UsageError(QStringLiteral("--package-key excludes --password and --no-encrypt"));
        a.OnEnterCryptKey = [](TArchiverRoot &, QString &key) { key = buildPackagePassword(); };
    } else if (!encrypt) {
        TOptions options = a.Options();
        options -= oEncryptFiles;
        a.SetOptions(options);
        if (parser.isSet(QStringLiteral("password")))
            throw UsageError(QStringLiteral("--password and --no-encrypt exclude each other"));
    } else if (parser.isSet(QStringLiteral("password"))) {
        const QString password = parser.value(QStringLiteral("password"));
        // Outside 8 to 65 characters the format enciphers without a key.
        if (password.size() < 8 || password.size() > 65)
            throw UsageError(QStringLiteral("the password must have 8 to 65 characters"));
        a.OnEnterCryptKey = [password](TArchiverRoot &, QString &key) { key = password; };
    } else if (!consoleIsInteractive()) {
        throw UsageError(QStringLiteral("give --password (or --no-encrypt) when no terminal is attached"));
    }

    // An existing archive is refused, never overwritten. The check runs before staging, so the
    // existing file is left as it was.
    if (QFileInfo::exists(archive))
        throw Error(QStringLiteral("%1 already exists; remove it first or choose another name").arg(archive));
    for (const QString &input : inputs)
        if (!QFileInfo::exists(input))
            throw Error(QStringLiteral("%1: no such file or folder").arg(input));

    // The format's offsets are 32-bit: an archive that could pass 2 GiB is
    // refused before anything is written.
    const qint64 worstCase = kHeaderFixedSize + a.WorstCaseAddition(inputs);
    // The limit is checked against a worst case, header included, so inputs that would compress
    // well may still be refused.
    if (worstCase > TCustomArchiver::kMaxArchiveSize)
        throw Error(QStringLiteral("%1: these files could take up to %2 bytes in the archive, more than the 2147483647 "
                                   "its format can address; split them into several archives")
                        .arg(archive)
                        .arg(worstCase));

    // One status line per added file; the totals come from the header instead of a count kept
    // here.
    a.OnFileAdded = [](TCustomArchiver &, const TFileEntry &entry) {
        ui().status(QStringLiteral("added %1").arg(entry.Name));
    };
    // Written under a temporary name beside the target, which it takes only
    // when complete: no half-made archive is ever left under the name.
    StagedArchive staged(archive);
    a.SetFileName(staged.TemporaryPath());
    TArchiveTotals totals;
    {
        // Closes the archiver if Open or an Add call throws, swallowing any error from that Close
        // so the first exception is the one that leaves. On the normal path the explicit Close
        // below runs first, so its errors do propagate.
        struct Closes {
            PackArchiver &a;
            ~Closes()
            {
                try {
                    a.Close();
                } catch (...) {
                }
            }
        } closes{a};
        a.Open();
        for (const QString &input : inputs) {
            if (QFileInfo(input).isDir())
                a.AddDirectory(input);
            else
                a.AddFile(input);
        }
        // Read while the archive is still open, before Close.
        totals = a.Header().ArchiveTotals;
        a.Close();
    }
    // Only here does the staged file take the archive's name. On failure the message uses errno
    // from that attempt. The size printed next is read from the renamed file.
    if (!staged.Commit(false))
        throw Error(
            QStringLiteral("%1 could not be written: %2").arg(archive, QString::fromLocal8Bit(strerror(errno))));
    out(QStringLiteral("%1: %2 files, %3 bytes stored in %4 bytes\n")
            .arg(archive)
            .arg(totals.FileCount)
            .arg(total(totals.Size))
            .arg(QFileInfo(archive).size()));
    return ExitOk;
}

// Opens with no password handling at all, since only the header and entry list are read. Flags are
// shown as a number with their names.
int list(const QStringList &args)
{
    QCommandLineParser parser;
    parseArguments(parser, args, 1, 1);
    PackArchiver a;
    setUp(a, parser.positionalArguments().front());
    if (!QFileInfo::exists(a.FileName()))
        throw Error(QStringLiteral("%1: no such archive").arg(a.FileName()));
    a.Open();
    const TArchiveHeader h = a.Header();
    const std::vector<TFileEntry> entries = a.ListFiles();
    a.Close();
    QString text;
    text += QStringLiteral("Archive:        %1\n").arg(a.FileName());
    text += QStringLiteral("Version:        %1\n").arg(h.Version);
    text += QStringLiteral("Archive id:     %1\n").arg(h.ArchiveId);
    text += QStringLiteral("Block size:     %1\n").arg(h.BlockSize);
    text += QStringLiteral("Data end:       %1\n").arg(h.DataEnd);
    text += QStringLiteral("Segment:        %1\n").arg(h.SegmentNumber);
    text += QStringLiteral("Flags:          %1 (%2)\n").arg(h.Flags).arg(flagNames(h.Flags));
    text += QStringLiteral("Files:          %1, %2 bytes, stored in %3 bytes\n")
                .arg(h.ArchiveTotals.FileCount)
                .arg(total(h.ArchiveTotals.Size), total(h.ArchiveTotals.CompressedSize));
    if (!h.Comment.isEmpty())
        text += QStringLiteral("Comment:        %1\n").arg(fromWindows1252(h.Comment));
    text += QStringLiteral("Signature:      %1\n").arg(signatureLine(a.FileName()));
    text += QStringLiteral("\nFlags       Size     Stored  Date                 Name\n");
    // The field width pads the columns to line up under the heading; -19 left-aligns the date, and
    // "-" is padded the same way.
    for (const TFileEntry &e : entries)
        text += QStringLiteral("%1 %2 %3  %4  %5\n")
                    .arg(e.Flags, 5)
                    .arg(e.Size, 10)
                    .arg(e.CompressedSize, 10)
                    .arg(entryDate(e.DateTime), -19)
                    .arg(e.Name);
    out(text);
    return ExitOk;
}

// Counts files through the extraction callback rather than from the entry list, so the total is
// what actually arrived. Paths are flattened unless --restore-paths adds oRestorePath.
int extract(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("password"), QStringLiteral("password of the files"), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("restore-paths"), QStringLiteral("recreate the stored folders")});
    parser.addOption(kPackageKey);
    parser.addOption(kThreads);
    parseArguments(parser, args, 2, 2);
    PackArchiver a;
    setUp(a, parser.positionalArguments().at(0));
    setThreads(a, parser);
    if (!QFileInfo::exists(a.FileName()))
        throw Error(QStringLiteral("%1: no such archive").arg(a.FileName()));
    if (parser.isSet(QStringLiteral("restore-paths"))) {
        TOptions options = a.Options();
        options += oRestorePath;
        a.SetOptions(options);
    }
    setReadPassword(a, parser);
    int count = 0;
    a.OnFileExtracted = [&](TCustomExtractor &, const TFileEntry &entry, const QString &) {
        ++count;
        ui().status(QStringLiteral("extracted %1").arg(entry.Name));
    };
    // The destination has to be set before Open and ExtractFiles.
    a.SetExtractPath(parser.positionalArguments().at(1));
    a.Open();
    a.ExtractFiles();
    a.Close();
    out(QStringLiteral("%1 files extracted into %2\n").arg(count).arg(a.ExtractPath()));
    return ExitOk;
}

// Lists the entries, then checks their contents. The success line is reached only if no call
// before it threw.
int test(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("password"), QStringLiteral("password of the files"), QStringLiteral("TEXT")});
    parser.addOption(kPackageKey);
    parser.addOption(kThreads);
    parseArguments(parser, args, 1, 1);
    PackArchiver a;
    setUp(a, parser.positionalArguments().front());
    setThreads(a, parser);
    if (!QFileInfo::exists(a.FileName()))
        throw Error(QStringLiteral("%1: no such archive").arg(a.FileName()));
    setReadPassword(a, parser);
    a.Open();
    const std::vector<TFileEntry> entries = a.ListFiles();
    a.CheckFiles();
    a.Close();
    out(QStringLiteral("%1: %2 entries, every entry, block and total sound\n").arg(a.FileName()).arg(entries.size()));
    return ExitOk;
}

} // namespace

// An empty action is refused with an empty choice list, while an unknown one lists the six
// actions.
int runPack(const QStringList &args)
{
    const QString action = args.value(1);
    if (action.isEmpty())
        throw wrongAction(action, {});
    QStringList rest = args;
    rest.removeAt(1); // "pack" stays as the program name of the parser
    if (action == QLatin1String("create"))
        return create(rest);
    if (action == QLatin1String("list"))
        return list(rest);
    if (action == QLatin1String("extract"))
        return extract(rest);
    if (action == QLatin1String("test"))
        return test(rest);
    // sign and verify get the same trimmed argument list as the other actions.
    if (action == QLatin1String("sign"))
        return packSign(rest);
    if (action == QLatin1String("verify"))
        return packVerify(rest);
    throw wrongAction(action, {"create", "list", "extract", "test", "sign", "verify"});
}

} // namespace orvo::cli
