// Archives that are whole or absent: limits of the format refused before
// writing, every fault found by the check, extraction that changes nothing
// for a file that fails and reports a file only once it is on disk, and the
// same archive whatever the number of threads.

#include "ArchiveFixture.h"

#include "archive/Ext80.h"
#include "platform/PathNames.h"
#include "ui/Abort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

using namespace orvo;
using namespace orvo::test;

namespace {

// Every sync of a file system the program asks for, seen by the test.
std::function<void()> g_onSync;

} // namespace

// Defines syncfs so that calls resolved to this symbol reach the test. The real function is found
// once through dlsym(RTLD_NEXT), and the hook runs after it returns, so a snapshot sees what has
// just been synced.
extern "C" int syncfs(int fd)
{
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "syncfs"));
    const int result = real(fd);
    if (g_onSync)
        g_onSync();
    return result;
}

namespace {

// The entries of an archive: where each starts, and its name's length.
struct EntryAt {
    qsizetype offset;
    int nameLength;
};
// Starts at the fixed header size plus the int32 stored at offset 269, and stops at the offset
// stored at 16. Each step skips the fixed entry part, the name of length n, and the int32 length
// read 41 + n bytes into the entry.
std::vector<EntryAt> entriesOf(const QByteArray &bytes)
{
    std::vector<EntryAt> out;
    qsizetype pos = kHeaderFixedSize + int32At(bytes, 269);
    while (pos < int32At(bytes, 16)) {
        const int n = int32At(bytes, pos);
        out.push_back({pos, n});
        pos += kEntryFixedSize + n + int32At(bytes, pos + 41 + n);
    }
    return out;
}

// Writes little-endian, so byte i takes bits 8i to 8i+7. For example, 0x01020304 is stored as 04
// 03 02 01.
void putInt32(QByteArray &bytes, qsizetype offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(std::uint32_t(value) >> (8 * i));
}

// An archiver whose archives end early, to show the 2 GiB limit on small
// files.
class SmallLimitArchiver : public TArchiver {
protected:
    // A limit of 100000 lets one 60000-byte file in and refuses a second one. The refusal message
    // still names the 2 GB limit.
    qint64 MaxArchiveSize() const override { return 100000; }
};

} // namespace

class Integrity : public ArchiveTest {};

TEST_F(Integrity, AnArchiveThatWouldPassItsLimitIsRefusedBeforeWriting)
{
    const QString archive = path(QStringLiteral("limit.arc"));
    const QByteArray first = randomBytes(60000, 1);
    SmallLimitArchiver a;
    a.SetFileName(archive);
    a.SetErrorAction(eaAbort);
    a.AddFile(writeFile(QStringLiteral("a.bin"), first));
    a.Close();
    // The archive as it stood after the first file, for comparison once the refusal has happened.
    const QByteArray before = readFile(archive);
    try {
        // Adding b.bin would take the archive past 100000, so the call must throw before anything
        // is written.
        a.AddFile(writeFile(QStringLiteral("b.bin"), randomBytes(60000, 2)));
        ADD_FAILURE() << "no refusal";
    } catch (const EArchiver &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("b.bin"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("2 GB"))) << error.message().toStdString();
    }
    a.Close();
    // An unchanged archive, and a.bin still extracting whole, show the refused add left no trace.
    EXPECT_EQ(readFile(archive), before);
    auto r = plainArchiver(archive);
    r->SetExtractPath(path(QStringLiteral("out")));
    r->ExtractFiles();
    EXPECT_EQ(readFile(path(QStringLiteral("out/a.bin"))), first);

    // A file of exactly 2 GiB (sparse: nothing is read) is refused, and the
    // continue query shows its real size.
    const QString huge = path(QStringLiteral("huge.bin"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A resize to 1 << 31 gives 2,147,483,648 bytes, the size the dialog must show.
        ASSERT_TRUE(f.resize(qint64(1) << 31));
    }
    auto b = plainArchiver(path(QStringLiteral("huge.arc")));
    // eaAsk together with the queued No answer turns the refusal into exactly one dialog and then
    // an EAbort.
    b->SetErrorAction(eaAsk);
    m_ui.answer(Answer::No);
    EXPECT_THROW(b->AddFile(huge), EAbort);
    ASSERT_EQ(m_ui.dialogs.size(), 1u);
    EXPECT_TRUE(m_ui.dialogs[0].dialog.text.contains(QStringLiteral("2,147,483,648 bytes")))
        << m_ui.dialogs[0].dialog.text.toStdString();
    b->Close();
    // Only the fixed header is left, so nothing of the huge file was written.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("huge.arc"))).size(), kHeaderFixedSize);
}

TEST_F(Integrity, TheCheckFindsEveryFaultOfTheWholeArchive)
{
    const QString archive = path(QStringLiteral("sound.arc"));
    {
        auto a = packageArchiver(archive);
        a->AddFile(writeFile(QStringLiteral("src/a.txt"), textBytes(5000)));
        a->AddFile(writeFile(QStringLiteral("src/b.bin"), randomBytes(100000, 4))); // two blocks
        a->AddFile(writeFile(QStringLiteral("src/c.txt"), textBytes(300)));
    }
    const QByteArray sound = readFile(archive);
    const std::vector<EntryAt> at = entriesOf(sound);
    ASSERT_EQ(at.size(), 3u);
    // b and n locate the second entry (b.bin) and its name length. The damage functions below
    // address its fields relative to these.
    const qsizetype b = at[1].offset, n = at[1].nameLength;
    const struct {
        const char *what;
        std::function<void(QByteArray &)> damage;
        const char *message;
    } cases[] = {
        {"a damaged block of an entry whose sizes say 0",
         [&](QByteArray &bytes) {
             putInt32(bytes, b + 29 + n, 0); // Size
             putInt32(bytes, b + 37 + n, 0); // SegmentSize
             // Both sizes now say 0, yet a byte past the entry's fixed part is changed. The check
             // must still read the block, and it reports the message the table expects.
             bytes[b + 45 + n + 20] = char(bytes[b + 45 + n + 20] ^ 1);
         },
         "Senha incorreta"},
        {"the end of the data inside an entry",
         [&](QByteArray &bytes) { putInt32(bytes, 16, int32At(bytes, 16) - 10); }, "danificado"},
        {"a file entry flagged as a folder", [&](QByteArray &bytes) { bytes[b + 28 + n] = char(6); }, "danificado"},
        {"bytes after the end of the data", [&](QByteArray &bytes) { bytes.append(100, 'x'); },
         "100 bytes depois do fim"},
        {"a total that is not a number",
         [&](QByteArray &bytes) {
             std::uint8_t nan[10];
             // encodeExt80 writes the NaN in 10-byte extended form, which then replaces the 10
             // bytes at offset 29, where a total is kept.
             encodeExt80(std::numeric_limits<double>::quiet_NaN(), nan);
             bytes.replace(29, 10, QByteArray(reinterpret_cast<const char *>(nan), 10));
         },
         "totais"},
        {"a file count one short", [&](QByteArray &bytes) { putInt32(bytes, 49, 2); }, "totais"},
    };
    // Writes the damaged bytes over the archive and runs only the check, returning its Error
    // message or an empty string.
    auto check = [&](const QByteArray &bytes) -> QString {
        writeBytes(archive, bytes);
        auto a = packageArchiver(archive);
        a->SetErrorAction(eaAbort);
        try {
            a->CheckFiles();
        } catch (const Error &error) {
            return error.message();
        }
        return {};
    };
    // The sound archive must pass, so each failure below comes from its own damage.
    EXPECT_EQ(check(sound), QString());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = sound;
        c.damage(bytes);
        const QString outcome = check(bytes);
        EXPECT_TRUE(outcome.contains(QString::fromUtf8(c.message))) << outcome.toStdString();
    }
}

TEST_F(Integrity, AFileThatFailsChangesNothingAtItsDestination)
{
    const QString archive = path(QStringLiteral("p.arc"));
    {
        auto a = packageArchiver(archive);
        a->AddFile(writeFile(QStringLiteral("src/elo.txt"), textBytes(100)));
        a->AddFile(writeFile(QStringLiteral("src/ro.txt"), textBytes(200)));
    }
    const QString target = writeFile(QStringLiteral("alvo.txt"), "alvo");
    QDir().mkpath(path(QStringLiteral("dest")));
    // dest/elo.txt is a link to a file outside dest, and ro.txt gets mode 0440 below.
    ASSERT_TRUE(QFile::link(target, path(QStringLiteral("dest/elo.txt"))));
    const QString ro = writeFile(QStringLiteral("dest/ro.txt"), "somente leitura");
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ReadGroup);

    // A wrong password makes every file fail, which must leave the link, the target, the mode and
    // the content of both as they were.
    auto wrong = packageArchiver(archive, QStringLiteral("senha-errada"));
    wrong->SetErrorAction(eaContinue);
    wrong->SetExtractPath(path(QStringLiteral("dest")));
    wrong->ExtractFiles();
    wrong->Close();
    EXPECT_EQ(QFileInfo(path(QStringLiteral("dest/elo.txt"))).symLinkTarget(), target);
    EXPECT_EQ(readFile(target), QByteArray("alvo"));
    struct stat mode {};
    ASSERT_EQ(stat(QFile::encodeName(ro).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0440u);
    EXPECT_EQ(readFile(ro), QByteArray("somente leitura"));
    // Only the two original names remain, so no temporary file was left after the failures.
    EXPECT_EQ(QDir(path(QStringLiteral("dest")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"elo.txt", "ro.txt"}));

    // With the right password both are replaced: the link itself, not its
    // target; the read-only file keeps its mode.
    auto right = packageArchiver(archive);
    right->SetExtractPath(path(QStringLiteral("dest")));
    right->ExtractFiles();
    right->Close();
    // With the right password the link has become a regular file while its target keeps its
    // content. ro.txt gets its new content even though its mode was 0440.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("dest/elo.txt"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("dest/elo.txt"))), textBytes(100));
    EXPECT_EQ(readFile(target), QByteArray("alvo"));
    EXPECT_EQ(readFile(ro), textBytes(200));
}

TEST_F(Integrity, ANameTooLongForTheFileSystemCanNotBeCreated)
{
    // The long name is 300 'n' characters plus '.txt', 304 bytes in all, which is longer than
    // common Linux file systems allow for one name.
    writeBytes(path(QStringLiteral("long.arc")),
               buildArchive({{QByteArray(300, 'n') + ".txt", "dados"}, {"curto.txt", "ok"}}));
    auto a = plainArchiver(path(QStringLiteral("long.arc")));
    a->SetErrorAction(eaContinue);
    QStringList errors;
    a->OnError = [&](TArchiverRoot &, const std::exception &error, const TFileEntry &, TErrorAction &action) {
        errors << messageOf(error);
        action = eaContinue;
    };
    a->SetExtractPath(path(QStringLiteral("out")));
    a->ExtractFiles();
    // Exactly one error is expected, from the long name, and curto.txt, stored after it, is still
    // extracted.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Can not create "))) << errors[0].toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("out/curto.txt"))), QByteArray("ok"));
}

TEST_F(Integrity, OneThreadAndManyWriteTheSameArchive)
{
    const QString src = path(QStringLiteral("src"));
    // Compressible text followed by random data, so that blocks of both kinds are written.
    writeFile(QStringLiteral("src/grande.bin"), textBytes(150000) + randomBytes(140000, 7)); // five blocks
    for (int i = 0; i < 20; ++i)
        writeFile(QStringLiteral("src/sub/p%1.txt").arg(i), textBytes(100 * i));
    // An empty folder, to check that folder entries come out the same with any thread count.
    QDir().mkpath(path(QStringLiteral("src/vazia")));
    auto write = [&](int threads) {
        const QString archive = path(QStringLiteral("t%1.arc").arg(threads));
        auto a = packageArchiver(archive);
        a->SetThreads(threads);
        a->AddDirectory(src);
        a->Close();
        QByteArray bytes = readFile(archive);
        // The archive id is the tick count at creation; nothing else may
        // differ (the cipher's padding is zeros).
        putInt32(bytes, 8, 0);
        return bytes;
    };
    const QByteArray one = write(1);
    EXPECT_GT(one.size(), 140000);

    // Writing with 2 and 5 threads must give exactly the bytes that one thread gives.
    EXPECT_EQ(write(2), one);
    EXPECT_EQ(write(5), one);

    // The single-thread archive is extracted with one thread and with three, and each time gives
    // the same big file, the last small file and the empty folder.
    for (int threads : {1, 3}) {
        auto r = packageArchiver(path(QStringLiteral("t1.arc")));
        r->SetThreads(threads);
        r->SetOptions([&] {
            TOptions o = r->Options();
            o += oRestorePath;
            return o;
        }());
        r->SetExtractPath(path(QStringLiteral("out%1").arg(threads)));
        r->ExtractFiles();
        EXPECT_EQ(readFile(path(QStringLiteral("out%1/grande.bin").arg(threads))), readFile(src + "/grande.bin"));
        EXPECT_EQ(readFile(path(QStringLiteral("out%1/sub/p19.txt").arg(threads))), textBytes(1900));
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("out%1/vazia").arg(threads))).isDir());
    }
}

TEST_F(Integrity, AFileIsOnDiskBeforeItIsReportedPlaced)
{
    const QString archive = path(QStringLiteral("d.arc"));
    {
        auto a = packageArchiver(archive);
        for (int i = 0; i < 30; ++i)
            a->AddFile(writeFile(QStringLiteral("src/f%1.txt").arg(i), textBytes(1000 + 500 * i)));
    }
    const QString dest = path(QStringLiteral("dest"));
    // An existing f3.txt, so that one file replaces an older one and does not just create a new
    // name.
    writeFile(QStringLiteral("dest/f3.txt"), "antigo");
    // At every sync: what the destination holds, name -> (inode, size).
    using Snapshot = std::map<QString, std::pair<ino_t, qint64>>;
    std::vector<Snapshot> syncs;
    // At each syncfs, records name to (inode, size) for the files in dest. lstat is used so that a
    // link would be recorded as itself, not its target.
    g_onSync = [&] {
        Snapshot s;
        for (const QString &name : QDir(dest).entryList(QDir::Files | QDir::Hidden)) {
            struct stat st {};
            if (lstat(QFile::encodeName(dest + "/" + name).constData(), &st) == 0)
                s[name] = {st.st_ino, qint64(st.st_size)};
        }
        syncs.push_back(s);
    };
    int placed = 0;
    auto r = packageArchiver(archive);
    // Runs once per placed file and checks the order of syncs that came before this report.
    r->OnFileExtracted = [&](TCustomExtractor &, const TFileEntry &entry, const QString &) {
        ++placed;
        const QString name = ExtractFileName(entry.Name);
        struct stat st {};
        ASSERT_EQ(lstat(QFile::encodeName(dest + "/" + name).constData(), &st), 0);
        // Its data synced under some name, then its name synced.
        std::size_t dataSynced = syncs.size();
        for (std::size_t i = 0; i < syncs.size() && dataSynced == syncs.size(); ++i)
            for (const auto &[n, file] : syncs[i])
                if (file.first == st.st_ino && file.second == entry.Size)
                    dataSynced = i;
        ASSERT_LT(dataSynced, syncs.size()) << name.toStdString() << ": data not synced before it was reported";
        bool nameSynced = false;
        // From that sync on, some sync must show the final name pointing to the same inode, so the
        // name was synced after the data.
        for (std::size_t i = dataSynced; i < syncs.size(); ++i) {
            const auto found = syncs[i].find(name);
            nameSynced = nameSynced || (found != syncs[i].end() && found->second.first == st.st_ino);
        }
        EXPECT_TRUE(nameSynced) << name.toStdString() << ": its name was not synced before it was reported";
    };
    r->SetExtractPath(dest);
    r->ExtractFiles();
    r->Close();
    g_onSync = nullptr;
    EXPECT_EQ(placed, 30);
    // f3.txt is 1000 + 500 * 3 = 2500 bytes and has replaced 'antigo'. The limit of four syncs for
    // thirty files follows.
    EXPECT_EQ(readFile(dest + "/f3.txt"), textBytes(2500));
    // Together, not one by one.
    EXPECT_LE(syncs.size(), 4u);
}
