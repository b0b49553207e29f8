// Adding, extracting, passwords, the error policy and the busy state.

#include "ArchiveFixture.h"

#include "ui/Abort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvo;
using namespace orvo::test;

class ArchiverOperations : public ArchiveTest {
protected:
    // Each entry as name:flags in archive order, e.g. "a.txt:13"; the tests compare the flags as
    // they come.
    QStringList names(TArchiver &a)
    {
        QStringList out;
        for (const TFileEntry &e : a.ListFiles())
            out << QStringLiteral("%1:%2").arg(e.Name).arg(e.Flags);
        return out;
    }
};

TEST_F(ArchiverOperations, MissingFileAddsNothingAndSameFileTwiceGivesTwoEntries)
{
    const QString archive = path(QStringLiteral("p.arc"));
    const QString file = writeFile(QStringLiteral("a.txt"), "primeira");
    auto a = packageArchiver(archive);
    // A path that does not exist adds no entry and shows nothing; once closed, the archive file is
    // 273 bytes, the size of one with no entries.
    a->AddFile(path(QStringLiteral("nao-existe.txt")));
    a->Close();
    EXPECT_EQ(readFile(archive).size(), 273);
    EXPECT_TRUE(m_ui.dialogs.empty());

    a->AddFile(file);
    // The file changes between the two adds, so two entries share one name, and extracting both
    // leaves the second one's content.
    writeBytes(file, "segunda versão");
    a->AddFile(file);
    EXPECT_EQ(names(*a), (QStringList{"a.txt:13", "a.txt:13"}));
    int extracted = 0;
    a->OnFileExtracted = [&](TCustomExtractor &, const TFileEntry &, const QString &) { ++extracted; };
    a->SetExtractPath(path(QStringLiteral("out")));
    a->ExtractFiles();
    a->Close();
    EXPECT_EQ(extracted, 2);
    EXPECT_EQ(readFile(path(QStringLiteral("out/a.txt"))), QByteArray("segunda versão"));
}

TEST_F(ArchiverOperations, AddDirectoryStoresRelativeNamesAndEmptyFolders)
{
    writeFile(QStringLiteral("tree/raiz.txt"), "r");
    writeFile(QStringLiteral("tree/Relatorios/vendas.rtm"), "relatorio");
    writeFile(QStringLiteral("tree/Dados/vendas.rtm"), "dados");
    QDir().mkpath(path(QStringLiteral("tree/Sub/Vazia")));
    // The archive is created inside the folder being added, yet it does not appear among the
    // entries.
    const QString archive = path(QStringLiteral("tree/pacote.OrvoSUpd")); // inside the tree
    auto a = packageArchiver(archive);
    EXPECT_TRUE(a->AddDirectory(path(QStringLiteral("tree"))));
    QStringList listed = names(*a);
    listed.sort();
    EXPECT_EQ(listed,
              (QStringList{"Dados\\vendas.rtm:13", "Relatorios\\vendas.rtm:13", "Sub\\Vazia\\.:6", "raiz.txt:13"}));

    // Flat extraction: equal bare names overwrite each other in archive order.
    a->SetExtractPath(path(QStringLiteral("flat")));
    a->ExtractFiles();
    const std::vector<TFileEntry> order = a->ListFiles();
    a->Close();
    QString lastVendas;
    for (const TFileEntry &e : order)
        if (e.Name.endsWith(QLatin1String("vendas.rtm")))
            lastVendas = e.Name;
    EXPECT_EQ(readFile(path(QStringLiteral("flat/vendas.rtm"))),
              lastVendas.startsWith(QLatin1String("Dados")) ? QByteArray("dados") : QByteArray("relatorio"));
    EXPECT_EQ(QDir(path(QStringLiteral("flat"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"raiz.txt", "vendas.rtm"}));

    // Only files in subfolders and no recursion: one "." entry for the folder itself.
    const QString second = path(QStringLiteral("second.arc"));
    auto b = packageArchiver(second);
    TOptions options = b->Options();
    options -= oRecurseFolders;
    b->SetOptions(options);
    writeFile(QStringLiteral("only-sub/inner/file.txt"), "f");
    b->AddDirectory(path(QStringLiteral("only-sub")));
    EXPECT_EQ(names(*b), (QStringList{".:6"}));
}

TEST_F(ArchiverOperations, AddDirectoryTakesFilesOnlyNotLinksToNothingOrPipes)
{
    writeFile(QStringLiteral("app/a.txt"), "a");
    writeFile(QStringLiteral("app/sub/b.txt"), "b");
    // A link to nothing and a named pipe sit beside the real files; neither AddDirectory nor
    // AddFile on the pipe may add them.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nao-existe")), path(QStringLiteral("app/quebrado"))));
    const QString pipe = path(QStringLiteral("app/fila"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A pipe with a writer and a byte in it: opening or reading it does not
    // block, so a pipe taken for a file shows as an entry.
    const int holder = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::write(holder, "x", 1), 1);

    auto a = packageArchiver(path(QStringLiteral("p.arc")));
    EXPECT_TRUE(a->AddDirectory(path(QStringLiteral("app"))));
    a->AddFile(pipe);
    QStringList listed = names(*a);
    a->Close();
    ::close(holder);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"a.txt:13", "sub\\b.txt:13"}));
}

// A name outside Windows-1252 is refused rather than stored with "?", which would clash with
// ?ódz.txt. eaAbort throws, eaAsk shows the file and its size, and eaContinue skips it while the
// rest goes in.
TEST_F(ArchiverOperations, NamesWindows1252CannotHoldAreRefusedNotMangled)
{
    // Stored with "?" in place of "ł", the first would come out as the second.
    const QString polish = writeFile(QString::fromUtf8("nomes/łódz.txt"), "1");
    writeFile(QString::fromUtf8("nomes/?ódz.txt"), "2");
    writeFile(QString::fromUtf8("nomes/Relatórios/vendas€.rtm"), "3");
    QDir().mkpath(path(QString::fromUtf8("nomes/Łąka")));

    const QString archive = path(QStringLiteral("n.arc"));
    auto a = packageArchiver(archive);
    a->SetErrorAction(eaAbort);
    try {
        a->AddFile(polish);
        FAIL() << "added";
    } catch (const EArchiver &error) {
        EXPECT_EQ(error.message(),
                  QString::fromUtf8("O nome do arquivo %1 não pode ser gravado no Arquivo "
                                    "(caracteres fora do Windows-1252)")
                      .arg(polish));
    }
    // Asked, the person sees the file as it is named, with its size.
    a->SetErrorAction(eaAsk);
    // Yes answers the question and goes on, but the file is still not stored: the archive stays at
    // 273 bytes.
    m_ui.answer(Answer::Yes);
    a->AddFile(polish);
    ASSERT_EQ(m_ui.dialogs.size(), 1u);
    EXPECT_TRUE(m_ui.dialogs[0].dialog.text.contains(QString::fromUtf8("\rArquivo : łódz.txt\r1 bytes")))
        << m_ui.dialogs[0].dialog.text.toStdString();
    a->Close();
    EXPECT_EQ(readFile(archive).size(), 273);

    // Left out by the error policy, the folder's other files and folders go in.
    a->SetErrorAction(eaContinue);
    EXPECT_TRUE(a->AddDirectory(path(QStringLiteral("nomes"))));
    QStringList listed = names(*a);
    a->Close();
    listed.sort();
    // łódz.txt and the Łąka folder are left out, while ?ódz.txt and vendas€.rtm fit Windows-1252
    // and are kept.
    EXPECT_EQ(listed, (QStringList{QString::fromUtf8("?ódz.txt:13"), QString::fromUtf8("Relatórios\\vendas€.rtm:13")}));
}

// Both the source and the destination are read-only. Overwriting must still replace the
// destination and then give it the stored permissions again.
TEST_F(ArchiverOperations, OverwriteReplacesReadOnlyFileAndRestoresAttributes)
{
    const QString source = writeFile(QStringLiteral("src/tabela.dbf"), "novo conteúdo");
    QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadUser);
    const QString archive = path(QStringLiteral("ro.arc"));
    {
        auto a = packageArchiver(archive);
        a->AddFile(source);
    }
    const QString dest = writeFile(QStringLiteral("dest/tabela.dbf"), "antigo");
    QFile::setPermissions(dest, QFile::ReadOwner | QFile::ReadUser);
    auto a = packageArchiver(archive);
    a->SetExtractPath(path(QStringLiteral("dest")));
    a->ExtractFiles();
    a->Close();
    EXPECT_EQ(readFile(dest), QByteArray("novo conteúdo"));
    EXPECT_FALSE(QFileInfo(dest).permissions() & QFile::WriteOwner); // read-only again, as stored
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(ArchiverOperations, RefusingFilterLeavesDestinationUntouchedAndReadsToTheEnd)
{
    const QString archive = path(QStringLiteral("f.arc"));
    auto a = packageArchiver(archive);
    for (int i = 0; i < 3; ++i)
        a->AddFile(writeFile(QStringLiteral("f%1.txt").arg(i), textBytes(1000 * (i + 1))));
    QStringList offered;
    // Every entry is offered in archive order and refused, so nothing is written and the extract
    // folder is never created.
    a->OnExtractFile = [&](TCustomExtractor &, const TFileEntry &e, QString &, bool &accept) {
        offered << e.Name;
        accept = false;
    };
    a->SetExtractPath(path(QStringLiteral("nada")));
    a->ExtractFiles();
    EXPECT_EQ(offered, (QStringList{"f0.txt", "f1.txt", "f2.txt"}));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nada"))));

    // A handler may send an entry elsewhere.
    a->OnExtractFile = [&](TCustomExtractor &, const TFileEntry &e, QString &dest, bool &accept) {
        accept = e.Name == QLatin1String("f1.txt");
        dest = path(QStringLiteral("outro"));
    };
    a->ExtractFiles();
    EXPECT_EQ(readFile(path(QStringLiteral("outro/f1.txt"))), textBytes(2000));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("outro/f0.txt"))));
}

TEST_F(ArchiverOperations, OpenErrorsLeaveTheComponentClosed)
{
    // Plain text under an archive's name fails the signature check. Open throws, leaves the
    // archiver closed and does not touch the file.
    const QString notArchive = writeFile(QStringLiteral("texto.OrvoSUpd"), "isto não é um pacote, é texto comum");
    auto a = packageArchiver(notArchive);
    try {
        a->Open();
        FAIL() << "opened";
    } catch (const EArchiver &error) {
        EXPECT_EQ(error.message(),
                  QString::fromUtf8("Assinatura incorreta: arquivo \"%1\" não é válido.").arg(notArchive));
    }
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(readFile(notArchive), QByteArray("isto não é um pacote, é texto comum"));

    TArchiver b;
    b.SetLanguage(lgPortuguese);
    // Without a file name Open throws; with a file name but no ExtractPath, ExtractFiles throws
    // its own message.
    EXPECT_THROW(b.Open(), EArchiver); // "Archiver" necessita a propriedade "FileName"
    b.SetFileName(notArchive);
    try {
        b.ExtractFiles();
        FAIL();
    } catch (const EArchiver &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Favor fornecer o caminho para extração (property ExtractPath)"));
    }

    // A newer version.
    QByteArray header = readFile(notArchive);
    {
        auto c = plainArchiver(path(QStringLiteral("v.arc")));
        // Opening a name with no file creates an archive there. Its byte at offset 4 is then set
        // to 2, so that reopening finds an unknown version.
        c->Open();
    }
    QByteArray bytes = readFile(path(QStringLiteral("v.arc")));
    bytes[4] = 2;
    writeBytes(path(QStringLiteral("v.arc")), bytes);
    auto c = plainArchiver(path(QStringLiteral("v.arc")));
    try {
        c->Open();
        FAIL();
    } catch (const Error &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unknown version"));
    }
    // A failed Open leaves the archiver closed here too.
    EXPECT_FALSE(c->IsOpen());
}

TEST_F(ArchiverOperations, PasswordPromptsAskConfirmAndCanBeCancelled)
{
    const QString archive = path(QStringLiteral("prompt.arc"));
    const QString file = writeFile(QStringLiteral("s.txt"), textBytes(3000));
    TArchiver a;
    a.SetLanguage(lgPortuguese);
    a.SetFileName(archive);
    a.SetOptions({oCompress, oEncryptFiles, oShowBusyMessage});
    // No key callbacks are set, so keys are asked through the UI. The queue plays out as follows:
    // "curta" is refused as shorter than 10 characters. A key followed by a mismatched
    // confirmation is refused next. Then come the key and its matching confirmation. That makes
    // five inputs, with inputs[2] the first confirmation prompt.
    m_ui.enter(QStringLiteral("curta")); // too short
    m_ui.enter(QStringLiteral("senha-longa1"));
    m_ui.enter(QStringLiteral("senha-longaX")); // not confirmed
    m_ui.enter(QStringLiteral("senha-longa1"));
    m_ui.enter(QStringLiteral("senha-longa1"));
    a.AddFile(file);
    ASSERT_EQ(m_ui.inputs.size(), 5u);
    EXPECT_EQ(m_ui.inputs[0].caption, QStringLiteral("Mensagem do Sistema"));
    EXPECT_EQ(m_ui.inputs[0].prompt, QString::fromUtf8("Digite a chave de encriptação:"));
    EXPECT_TRUE(m_ui.inputs[0].masked);
    EXPECT_EQ(m_ui.inputs[0].okText, QStringLiteral("OK"));
    EXPECT_EQ(m_ui.inputs[0].cancelText, QStringLiteral("Cancelar"));
    EXPECT_EQ(m_ui.inputs[2].prompt, QStringLiteral("Confirme a senha:"));
    EXPECT_EQ(m_ui.texts(),
              (QStringList{"Senha muito curta. Utilizar, pelo menos, 10 caracteres.",
                           QString::fromUtf8("Senha não pode ser confirmada. Digite novamente.")}));

    // The password is forgotten after the operation: extraction asks once.
    m_ui.clear();
    m_ui.enter(QStringLiteral("senha-longa1"));
    a.SetExtractPath(path(QStringLiteral("out")));
    a.ExtractFiles();
    ASSERT_EQ(m_ui.inputs.size(), 1u);
    EXPECT_EQ(m_ui.inputs[0].prompt, QString::fromUtf8("Digite a chave de desencriptação:"));
    EXPECT_EQ(readFile(path(QStringLiteral("out/s.txt"))), textBytes(3000));

    // Cancelling abandons silently: nothing shown, the archive stays as it was.
    m_ui.clear();
    const QByteArray before = readFile(archive);
    // Cancelling the key prompt throws EAbort without any dialog. The archive stays open, and once
    // closed its bytes are as before.
    m_ui.cancelInput();
    EXPECT_THROW(a.AddFile(file), EAbort);
    EXPECT_TRUE(m_ui.dialogs.empty());
    EXPECT_TRUE(a.IsOpen());
    a.Close();
    EXPECT_EQ(readFile(archive), before);
}

TEST_F(ArchiverOperations, ArchiveWidePasswordIsAskedAtCreationAndKeptUntilClose)
{
    const QString archive = path(QStringLiteral("crypt.arc"));
    int asked = 0;
    auto a = plainArchiver(archive);
    // With oCrypt the key is asked once, when Open creates the archive, and not again for each
    // added file.
    a->SetOptions({oCompress, oCrypt});
    a->OnEnterCryptKey = [&](TArchiverRoot &, QString &key) {
        ++asked;
        key = QStringLiteral("chave-do-arquivo");
    };
    a->Open();
    EXPECT_EQ(asked, 1);
    a->AddFile(writeFile(QStringLiteral("1.txt"), "um"));
    a->AddFile(writeFile(QStringLiteral("2.txt"), "dois"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(names(*a), (QStringList{"1.txt:13", "2.txt:13"}));
    a->Close();
    EXPECT_EQ(quint8(readFile(archive)[24]), 19);
}

// packageArchiver leaves errors to be asked, and a wrong key makes every file fail to decrypt. Yes
// goes on to the next file and Yes to All stops the questions, so four files give two dialogs; No
// aborts after the first.
TEST_F(ArchiverOperations, ErrorPolicyAsksPerFileUntilNoOrYesToAll)
{
    const QString archive = path(QStringLiteral("pol.arc"));
    {
        auto a = packageArchiver(archive);
        for (int i = 0; i < 4; ++i)
            a->AddFile(writeFile(QStringLiteral("d%1.txt").arg(i), textBytes(500 + i)));
    }
    // Queues the answers, extracts with a wrong key and reports whether EAbort escaped.
    auto extractWith = [&](std::initializer_list<Answer> answers) {
        m_ui.clear();
        for (Answer ans : answers)
            m_ui.answer(ans);
        auto r = packageArchiver(archive, QStringLiteral("senha-errada"));
        r->SetExtractPath(path(QStringLiteral("pol")));
        bool aborted = false;
        try {
            r->ExtractFiles();
        } catch (const EAbort &) {
            aborted = true;
        }
        return aborted;
    };
    EXPECT_FALSE(extractWith({Answer::Yes, Answer::YesToAll}));
    ASSERT_EQ(m_ui.dialogs.size(), 2u);
    const Dialog &d = m_ui.dialogs[0].dialog;
    EXPECT_EQ(d.caption, QString::fromUtf8("Confirmação"));
    EXPECT_TRUE(d.text.startsWith(
        QStringLiteral("Erro : Arquivo não pode ser desencriptado. Senha incorreta\rArquivo : d0.txt\r500 bytes  ")))
        << d.text.toStdString();
    EXPECT_TRUE(d.text.endsWith(QStringLiteral("\r\rDeseja continuar ?")));
    ASSERT_EQ(d.buttons.size(), 3u);
    EXPECT_EQ(d.buttons[1].text, QStringLiteral("Sim para &Todos"));

    EXPECT_TRUE(extractWith({Answer::No}));
    EXPECT_EQ(m_ui.dialogs.size(), 1u);

    // Without asking: eaContinue goes on, eaAbort lets the error through.
    auto r = packageArchiver(archive, QStringLiteral("senha-errada"));
    r->SetExtractPath(path(QStringLiteral("pol2")));
    r->SetErrorAction(eaContinue);
    m_ui.clear();
    r->ExtractFiles();
    EXPECT_TRUE(m_ui.dialogs.empty());
    r->SetErrorAction(eaAbort);
    EXPECT_THROW(r->ExtractFiles(), EArchiverBadKey);
}

TEST_F(ArchiverOperations, OverwriteQueryAnswers)
{
    const QString archive = path(QStringLiteral("ow.arc"));
    {
        auto a = packageArchiver(archive);
        for (int i = 0; i < 3; ++i)
            a->AddFile(writeFile(QStringLiteral("src/o%1.txt").arg(i), "novo"));
    }
    // Answers apply per file, in order. In case one, Yes, No, Yes go to o0, o1 and o2. In case
    // two, Yes to All after No writes o1 and o2 without asking. In case three, Cancel aborts at
    // o1, leaving it and o2 old.
    const struct {
        std::vector<Answer> answers;
        const char *expected; // content of o0, o1, o2 afterwards
        int queries;
        bool aborted;
    } cases[] = {
        {{Answer::Yes, Answer::No, Answer::Yes}, "novo velho novo", 3, false},
        {{Answer::No, Answer::YesToAll}, "velho novo novo", 2, false},
        {{Answer::Yes, Answer::Cancel}, "novo velho velho", 2, true},
    };
    for (const auto &c : cases) {
        // Every case starts from three old files.
        for (int i = 0; i < 3; ++i)
            writeFile(QStringLiteral("dst/o%1.txt").arg(i), "velho");
        m_ui.clear();
        for (Answer ans : c.answers)
            m_ui.answer(ans);
        auto a = packageArchiver(archive);
        a->SetRestoreAction(raAsk);
        a->SetExtractPath(path(QStringLiteral("dst")));
        bool aborted = false;
        try {
            a->ExtractFiles();
        } catch (const EAbort &) {
            aborted = true;
        }
        QStringList contents;
        for (int i = 0; i < 3; ++i)
            contents << QString::fromUtf8(readFile(path(QStringLiteral("dst/o%1.txt").arg(i))));
        EXPECT_EQ(contents.join(QLatin1Char(' ')), QLatin1String(c.expected));
        EXPECT_EQ(int(m_ui.dialogs.size()), c.queries);
        EXPECT_EQ(aborted, c.aborted);
        ASSERT_FALSE(m_ui.dialogs.empty());
        // The first query names the destination first and the archived o0.txt, 4 bytes, after it;
        // four buttons are offered.
        const Dialog &d = m_ui.dialogs[0].dialog;
        EXPECT_EQ(d.caption, QStringLiteral("Confirme atualizar arquivo"));
        EXPECT_TRUE(d.text.startsWith(QStringLiteral("Substitur arquivo :\r"))) << d.text.toStdString();
        EXPECT_TRUE(d.text.contains(QStringLiteral("\r\rPelo arquivo :\ro0.txt\r4 bytes  ")));
        EXPECT_EQ(d.buttons.size(), 4u);
    }
}

// Calls made from inside an extraction callback are each refused with a busy alert and change
// nothing. Three calls give three alerts, and the archive stays open on its own file with its one
// entry.
TEST_F(ArchiverOperations, CallsWhileBusyDoNothingAndSayWhy)
{
    const QString archive = path(QStringLiteral("busy.arc"));
    auto a = packageArchiver(archive);
    a->AddFile(writeFile(QStringLiteral("b.txt"), "b"));
    const QString other = writeFile(QStringLiteral("c.txt"), "c");
    a->OnExtractFile = [&](TCustomExtractor &sender, const TFileEntry &, QString &, bool &accept) {
        accept = false;
        static_cast<TArchiver &>(sender).AddFile(other);
        sender.Close();
        sender.SetFileName(other);
    };
    a->SetExtractPath(path(QStringLiteral("x")));
    a->ExtractFiles();
    EXPECT_TRUE(a->IsOpen());
    EXPECT_EQ(a->FileName(), archive);
    ASSERT_EQ(m_ui.dialogs.size(), 3u);
    EXPECT_EQ(m_ui.dialogs[0].dialog.text,
              QStringLiteral("Component TArchiver is busy. Abort current operation and try again"));
    EXPECT_EQ(m_ui.dialogs[0].dialog.caption, QStringLiteral("Alerta"));
    a->OnExtractFile = nullptr;
    EXPECT_EQ(names(*a), (QStringList{"b.txt:13"}));
}

TEST_F(ArchiverOperations, FilesOfTwoGigabytesOrMoreAreRefused)
{
    const QString big = path(QStringLiteral("enorme.bin"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 2^31 bytes, 2 GiB, is the smallest size refused; resize makes a sparse file.
        ASSERT_TRUE(f.resize(qint64(1) << 31)); // sparse: no disk space used
    }
    const QString archive = path(QStringLiteral("big.arc"));
    auto a = plainArchiver(archive);
    a->SetErrorAction(eaAbort);
    try {
        a->AddFile(big);
        FAIL() << "a 2 GiB file was added";
    } catch (const EArchiver &error) {
        EXPECT_EQ(error.message(), QStringLiteral("File %1 is too large for an archive (2 GB at most)").arg(big));
    }
    // eaContinue skips the large file without a word, and the next file is added as usual.
    a->SetErrorAction(eaContinue);
    a->AddFile(big);
    a->AddFile(writeFile(QStringLiteral("small.txt"), "ok"));
    EXPECT_EQ(names(*a), (QStringList{"small.txt:5"}));
    QFile::remove(big);
}

TEST_F(ArchiverOperations, SegmentSizeBelowThreeBlocksIsRefused)
{
    auto a = plainArchiver(path(QStringLiteral("s.arc")));
    // The least segment size is three 65536-byte blocks, 196608; one byte less throws and leaves
    // the size at 0.
    EXPECT_THROW(a->SetMaxSegmentSize(3 * 65536 - 1), EArchiver);
    EXPECT_EQ(a->MaxSegmentSize(), 0);
    a->SetMaxSegmentSize(3 * 65536);
    EXPECT_EQ(a->MaxSegmentSize(), 3 * 65536);
}

// Free space that runs out after the first segment: the next segment goes to
// a place the person chooses.
class TightDiskArchiver : public TArchiver {
public:
    QString fullFolder;

protected:
    // The full folder reports 70000 + 65536 - Position() free bytes: 135536 when Position() is 0,
    // falling as Position() grows. Every other folder reports 2^40.
    qint64 FreeSpace(const QString &folder) const override
    {
        return QFileInfo(folder).absoluteFilePath() == QFileInfo(fullFolder).absoluteFilePath()
            ? 70000 + 65536 - Position()
            : qint64(1) << 40;
    }
};

TEST_F(ArchiverOperations, FullDiskContinuesInAChosenFolder)
{
    QDir().mkpath(path(QStringLiteral("full")));
    TightDiskArchiver a;
    a.SetLanguage(lgEnglish);
    a.fullFolder = path(QStringLiteral("full"));
    a.SetFileName(path(QStringLiteral("full/pkg.arc")));
    // 200000 random bytes do not fit in the first segment, so the archiver asks once where segment
    // 2 goes and writes pkg-002.mmm in the folder given.
    const QByteArray data = randomBytes(200000, 5);
    m_ui.enter(path(QStringLiteral("other")));
    a.AddFile(writeFile(QStringLiteral("big.bin"), data));
    a.Close();
    ASSERT_EQ(m_ui.inputs.size(), 1u);
    EXPECT_EQ(m_ui.inputs[0].prompt,
              QStringLiteral("Select a new place for storing the segment #2 of Archive %1").arg(a.FileName()));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("other/pkg-002.mmm"))));

    TArchiver r;
    r.SetFileName(a.FileName());
    // Reading back asks where segment 2 is, and the file comes out whole from the two segments.
    m_ui.enter(path(QStringLiteral("other"))); // asked where segment 2 is
    r.SetExtractPath(path(QStringLiteral("back")));
    r.ExtractFiles();
    EXPECT_EQ(readFile(path(QStringLiteral("back/big.bin"))), data);
}
