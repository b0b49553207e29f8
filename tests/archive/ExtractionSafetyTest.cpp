// Nothing an archive holds is ever written outside the extraction folder, and
// damaged archives end in a clean error.

#include "ArchiveFixture.h"

#include "platform/PathNames.h"
#include "ui/Abort.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace orvo;
using namespace orvo::test;

namespace {

// Every file below a folder, relative to it.
QStringList filesBelow(const QString &root)
{
    QStringList out;
    // Hidden and System are included so that dot files, and any other entries extraction leaves
    // behind, are counted too, while NoDotAndDotDot keeps the . and .. entries out.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // Sorting makes the result comparable with the sorted expected list, whatever order the
    // directory iterator returns.
    out.sort();
    return out;
}

} // namespace

class ExtractionSafety : public ArchiveTest {};

TEST_F(ExtractionSafety, HostileNamesStayInsideTheExtractionFolder)
{
    // Drive, root, network prefix and ".." elements are dropped with
    // oRestorePath; without it only the bare name counts. Names that are no
    // file name at all are refused through the error policy.
    const struct {
        // The name exactly as stored in the archive, with backslashes, drive letters and dot
        // elements left as they are.
        const char *stored;
        const char *restored; // with oRestorePath; empty: refused
        const char *flat;     // without; empty: refused
    } cases[] = {
        {"..\\..\\fora1.txt", "fora1.txt", "fora1.txt"},
        {"C:\\Windows\\fora2.txt", "Windows/fora2.txt", "fora2.txt"},
        {"\\\\servidor\\share\\fora3.txt", "servidor/share/fora3.txt", "fora3.txt"},
        {"\\raiz\\fora4.txt", "raiz/fora4.txt", "fora4.txt"},
        {"/tmp/fora5.txt", "tmp/fora5.txt", "fora5.txt"},
        {"a/../../b\\..\\fora6.txt", "a/b/fora6.txt", "fora6.txt"},
        {"Sub\\.\\fora7.txt", "Sub/fora7.txt", "fora7.txt"},
        {"..", "", ""},
        {"dir\\..", "", ""},
        {".", "", ""},
        {"", "", ""},
        {"x\\", "", ""},
    };
    // Each content is prefixed with its stored name, so a file found outside the destination can
    // be told apart from one that was already there.
    std::vector<RawFile> files;
    for (const auto &c : cases)
        files.push_back({QByteArray(c.stored), QByteArray("conteudo de ") + c.stored});
    const QString archive = writeFile(QStringLiteral("hostil.arc"), buildArchive(files));

    // The same archive is extracted twice, once with paths and once flat. Each run goes into its
    // own dest under r or f, so the check for nothing beside dest sees only that run.
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore paths" : "flat");
        const QString root = path(restore ? QStringLiteral("r/dest") : QStringLiteral("f/dest"));
        auto a = plainArchiver(archive);
        // Overwrite without asking, so no dialog stops the run, and continue after errors, so
        // every name in the table gets tried.
        a->SetRestoreAction(raOverwrite);
        a->SetErrorAction(eaContinue);
        int refused = 0;
        // Counts every refusal. The message check shows that each error reaching this handler is a
        // name refusal and not some other failure, and setting the action keeps the run going.
        a->OnError = [&](TArchiverRoot &, const std::exception &e, const TFileEntry &entry, TErrorAction &action) {
            EXPECT_TRUE(messageOf(e).contains(QStringLiteral("has a name that can not be extracted")))
                << messageOf(e).toStdString();
            ++refused;
            action = eaContinue;
        };
        // The restore run uses the options as they come; only the flat run takes oRestorePath
        // away.
        TOptions options = a->Options();
        if (!restore)
            options -= oRestorePath;
        a->SetOptions(options);
        a->SetExtractPath(root);
        a->ExtractFiles();
        a->Close();

        QStringList expected;
        int expectRefused = 0;
        // Builds the expectation from the table, where an empty entry means one refusal. In both
        // runs, '..', 'dir\\..', '.', '' and 'x\\' give 5 refusals, and seven files are expected.
        for (const auto &c : cases) {
            const char *where = restore ? c.restored : c.flat;
            if (*where)
                expected << QString::fromLatin1(where);
            else
                ++expectRefused;
        }
        // Removing duplicates keeps the expectation right if two stored names map to one target,
        // since only one file would then exist.
        expected.removeDuplicates();
        expected.sort();
        EXPECT_EQ(filesBelow(root), expected);
        EXPECT_EQ(refused, expectRefused);
        // Nothing beside the destination.
        EXPECT_EQ(QDir(ExtractFileDir(root)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"dest"});
        // /tmp/fora5.txt may exist for other reasons. It only counts as escaped when it holds this
        // archive's content prefix.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/fora5.txt"))
                     && readFile("/tmp/fora5.txt").startsWith("conteudo de"));
    }
}

TEST_F(ExtractionSafety, LinksAtTheDestinationAreReplacedNeverFollowed)
{
    // The secret file and folder sit outside dest. dest/alvo.txt and dest/sub are then made links
    // to them before extraction.
    const QString outside = writeFile(QStringLiteral("fora/segredo.txt"), "intocado");
    QDir().mkpath(path(QStringLiteral("fora/pasta")));
    QDir().mkpath(path(QStringLiteral("dest")));
    ASSERT_TRUE(QFile::link(outside, path(QStringLiteral("dest/alvo.txt"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("fora/pasta")), path(QStringLiteral("dest/sub"))));
    // The entries use the same names as the links, and the second one is written through the
    // linked folder.
    const QString archive =
        writeFile(QStringLiteral("links.arc"), buildArchive({{"alvo.txt", "novo"}, {"sub\\dentro.txt", "novo"}}));
    auto a = plainArchiver(archive);
    a->SetRestoreAction(raOverwrite);
    a->SetExtractPath(path(QStringLiteral("dest")));
    a->ExtractFiles();
    a->Close();
    // An unchanged target and an empty linked folder show that neither link was followed. The
    // checks after them show that each link gave way to a real file or folder.
    EXPECT_EQ(readFile(outside), QByteArray("intocado"));
    EXPECT_TRUE(QDir(path(QStringLiteral("fora/pasta"))).isEmpty());
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("dest/alvo.txt"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("dest/alvo.txt"))), QByteArray("novo"));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("dest/sub"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("dest/sub/dentro.txt"))), QByteArray("novo"));
}

TEST_F(ExtractionSafety, EverySingleByteChangeOfAnEncryptedPackageEndsCleanly)
{
    const QString source = path(QStringLiteral("src"));
    writeFile(QStringLiteral("src/versao.ver"), "1.4");
    writeFile(QStringLiteral("src/Sub/dados.txt"), textBytes(300));
    const QString archive = path(QStringLiteral("pacote.OrvoSUpd"));
    {
        // The archiver lives in its own scope, so it is gone before the package bytes are read.
        auto a = packageArchiver(archive);
        a->AddDirectory(source);
    }
    const QByteArray original = readFile(archive);
    // The size cap bounds the loop below: at most 1000 bytes times three flips, plus the
    // truncations.
    ASSERT_LT(original.size(), 1000);
    const QString work = path(QStringLiteral("work"));
    const QString damaged = joinPath(work, QStringLiteral("p.arc"));

    // Each attempt starts from an empty work folder, extracts and then checks with eaAbort. It
    // returns the Error message, 'abort' for EAbort, or empty when both calls succeed.
    auto tryExtract = [&](const QByteArray &bytes) -> QString {
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        writeBytes(damaged, bytes);
        auto a = packageArchiver(damaged);
        a->SetErrorAction(eaAbort);
        TOptions options = a->Options();
        options += oRestorePath;
        a->SetOptions(options);
        a->SetExtractPath(joinPath(work, QStringLiteral("out")));
        QString outcome;
        try {
            a->ExtractFiles();
            // A change that extraction tolerates can still be found by the check, so both calls
            // count toward the outcome.
            a->CheckFiles();
        } catch (const Error &error) {
            outcome = error.message();
        } catch (const EAbort &) {
            outcome = QStringLiteral("abort");
        }
        a->Close();
        // Only the archive and the destination folder.
        const QStringList beside = QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        EXPECT_TRUE(beside == QStringList{"p.arc"} || beside == (QStringList{"out", "p.arc"}))
            << beside.join(QLatin1Char(',')).toStdString();
        return outcome;
    };

    // Message fragments that count as a clean failure. Any other Error message is reported with
    // the byte that caused it.
    const QStringList clean = {
        QString::fromUtf8("Assinatura incorreta"),
        QString::fromUtf8("Versão desconhecida"),
        QString::fromUtf8("Senha incorreta"),
        QStringLiteral("CRC incorreto"),
        QString::fromUtf8("Impossível descompactar bloco"),
        QStringLiteral("Erro de leitura"),
        QStringLiteral("tem um nome que não pode ser extraído"),
        QStringLiteral("segmento"),
        QStringLiteral("Can not create"),
        QStringLiteral("está danificado"),
        QStringLiteral("Os totais no cabeçalho"),
    };
    int errors = 0;
    // Each byte is changed three ways, flipping its low bit, its high bit and all eight bits. A
    // change that nothing detects gives an empty outcome and is skipped.
    for (qsizetype i = 0; i < original.size(); ++i) {
        for (char flip : {char(0x01), char(0x80), char(0xFF)}) {
            QByteArray bytes = original;
            bytes[i] = char(bytes[i] ^ flip);
            const QString outcome = tryExtract(bytes);
            if (outcome.isEmpty())
                continue;
            ++errors;
            const bool known =
                std::any_of(clean.begin(), clean.end(), [&](const QString &c) { return outcome.contains(c); })
                || outcome == QLatin1String("abort");
            EXPECT_TRUE(known) << "byte " << i << ": " << outcome.toStdString();
        }
    }
    // With three changes per byte, a count above the size means more than a third of all changes
    // were caught; the truncation loop after this only checks that nothing is left beside the
    // archive.
    EXPECT_GT(errors, int(original.size())); // most changes are caught
    // Every truncation too.
    for (qsizetype n = 0; n < original.size(); n += 7)
        tryExtract(original.left(n));
}

TEST_F(ExtractionSafety, FailedExtractionLeavesTheExistingFileAsItWas)
{
    const QString archive = path(QStringLiteral("p.arc"));
    {
        auto a = packageArchiver(archive);
        a->AddFile(writeFile(QStringLiteral("src/dados.txt"), randomBytes(200000, 9))); // four blocks
    }
    // The installed version that both failed extractions below must leave as it was.
    const QString dest = writeFile(QStringLiteral("dest/dados.txt"), "versão instalada");
    // Listing hidden entries too shows that no temporary or partial file stays in dest next to the
    // original.
    auto expectUntouched = [&] {
        EXPECT_EQ(readFile(dest), QByteArray("versão instalada"));
        EXPECT_EQ(QDir(path(QStringLiteral("dest"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"dados.txt"});
    };

    // With the wrong password no block decrypts. eaContinue lets the run finish normally, so only
    // the state of dest is checked.
    auto wrong = packageArchiver(archive, QStringLiteral("senha-errada"));
    wrong->SetErrorAction(eaContinue);
    wrong->SetExtractPath(path(QStringLiteral("dest")));
    wrong->ExtractFiles();
    wrong->Close();
    expectUntouched();

    // A block damaged after the first one was already written.
    QByteArray bytes = readFile(archive);
    // One bit is flipped 100 bytes before the end, past the first block, so earlier blocks decode
    // before the failure is met.
    bytes[bytes.size() - 100] = char(bytes[bytes.size() - 100] ^ 0x40);
    writeBytes(archive, bytes);
    auto damaged = packageArchiver(archive);
    damaged->SetErrorAction(eaAbort);
    damaged->SetExtractPath(path(QStringLiteral("dest")));
    // The damaged block surfaces as EArchiverBadKey, the same exception class a wrong key gives.
    EXPECT_THROW(damaged->ExtractFiles(), EArchiverBadKey);
    damaged->Close();
    expectUntouched();
}
