// The installer window during a real installation: its status label and
// progress bar, closing refused while it works, a second installation
// refused; opened by the file dispatch and the menu of the main window; a
// picture of it at work (ORVO_TEST_SHOTS).

#include "InstallFixture.h"

#include "app/TMains.h"
#include "package/TAtArquivos.h"
#include "platform/IniFile.h"
#include "ui/CommonDialogs.h"
#include "workspace/ProgramDataModule.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

namespace orvo::test {
namespace {

// The scripted interface, with a look at the window at one status line.
class WatchingInterface : public ScriptedUserInterface {
public:
    // Records the status through the base interface first, so the recorded texts already hold this
    // line when the hook runs. The hook fires only on an exact match with watchedStatus and only
    // when one is set. It runs inside the installation's own status call, which lets a test look
    // at the window in the middle of an installation.
    void status(const QString &text) override
    {
        ScriptedUserInterface::status(text);
        if (text == watchedStatus && onStatus)
            onStatus();
    }
    QString watchedStatus;
    std::function<void()> onStatus;
};

// For each test, the global D points at the fixture's data module. m_previous is taken from D
// before D is replaced, and the destructor puts it back, so later code sees the module it had
// before.
class TAtArquivosTest : public InstallTest {
protected:
    // The windows work on the program's data module.
    TAtArquivosTest() : m_previous(D) { D = data.get(); }
    ~TAtArquivosTest() override { D = m_previous; }

    TD *m_previous;
    WatchingInterface watching;
    // Declared after watching, so watching is built before this scope installs it and is destroyed
    // only after the scope has ended.
    ScopedUi installedWatching{watching};
};

// The status lines come in item order, so when libvesk.so, the third of four items, is announced,
// exactly two items have been placed.
TEST_F(TAtArquivosTest, ShowsProgressAndStaysOpenWhileInstalling)
{
    const QString package = updatePackage("pacote.OrvoSUpd",
                                          {
                                              {.path = "C:\\Vesk\\App\\Vesk.exe", .bytes = QByteArray(300000, 'p')},
                                              {.path = "C:\\Vesk\\App\\Base\\Leia-me.txt", .replicar = "S"},
                                              {.path = "C:\\Vesk\\App\\Lib\\libvesk.so", .dllDir = "S"},
                                              {.path = "C:\\Vesk\\App\\Lib\\outra.dll"},
                                          });
    auto *window = new TAtArquivos;
    // With WA_DeleteOnClose the window is freed once a close() is accepted, so the final close()
    // is also its cleanup.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(720, 120);
    window->showNormal();
    EXPECT_EQ(window->windowTitle(), "Atualizar Arquivos");
    EXPECT_EQ(window->LStatus->text(), "Estado");
    EXPECT_TRUE(window->LStatus->font().bold());

    bool looked = false;
    watching.watchedStatus = "Atualizando arquivo libvesk.so";
    watching.onStatus = [&] {
        looked = true;
        EXPECT_EQ(window->LStatus->text(), "Atualizando arquivo libvesk.so");
        // Everything unpacked, two of four items placed.
        EXPECT_EQ(window->PbProgresso->format(), installProgressText({2, 4, 300000 + 2 * 9, 300000 + 2 * 9}));
        // The expected 750 reads as unpacking filling the first half of the 0–1000 range and
        // placing filling the second half: 500 + 2/4 × 500 = 750.
        EXPECT_EQ(window->PbProgresso->value(), 750);
        // Closing waits for the end; a second installation is refused.
        EXPECT_FALSE(window->close());
        window->InstallPackage(package);
        EXPECT_EQ(watching.lastText(), JoinValues({"Aguarde o fim da atualização em andamento"}));
    };
    window->InstallPackage(package);
    // InstallPackage returns while the work is still going on; waitForInstall blocks until it
    // ends, so the checks below see the final state.
    window->waitForInstall();
    EXPECT_TRUE(looked);
    EXPECT_EQ(watching.lastText(), JoinValues({"Arquivos Atualizados com sucesso"}));
    EXPECT_EQ(window->PbProgresso->value(), 1000);
    EXPECT_EQ(window->LStatus->text(), "Arquivos atualizados");
    // Where every file went.
    const QStringList summary = window->MemoResumo->toPlainText().split('\n');
    EXPECT_TRUE(summary.contains("Programa: " + site("Vesk.exe"))) << summary.join('\n').toStdString();
    EXPECT_TRUE(summary.contains("Biblioteca: " + site("Lib/libvesk.so")));
    EXPECT_TRUE(summary.contains("Cópia na empresa: " + site("Base/Leia-me.txt")));
    EXPECT_EQ(window->lastInstallation().baseFolder, site());
    EXPECT_TRUE(QFileInfo::exists(site("Lib/libvesk.so")));
    EXPECT_TRUE(window->close());
}

TEST_F(TAtArquivosTest, OpenedByTheDispatchInTheMainWindow)
{
    TMains mains;
    mains.resize(900, 500);
    mains.show();
    const QString report = reportPackage("vendas.orvor", reportLines());
    const QString package = updatePackage("Vesk_2024_11.OrvoSUpd",
                                          {
                                              {.path = "C:\\Vesk\\App\\Vesk.exe", .bytes = QByteArray(900000, 'p')},
                                              {.path = "C:\\Vesk\\App\\vendas.orvor", .bytes = readFile(report)},
                                              {.path = "C:\\Vesk\\App\\Base\\Leia-me.txt", .replicar = "S"},
                                              {.path = "C:\\Vesk\\App\\Lib\\libvesk.so", .dllDir = "S"},
                                              {.path = "C:\\Vesk\\App\\Lib\\outra.dll"},
                                          });
    watching.watchedStatus = "Atualizando arquivo Leia-me.txt";
    watching.onStatus = [&] {
        const QString folder = qEnvironmentVariable("ORVO_TEST_SHOTS");
        if (!folder.isEmpty())
            mains.grab().save(folder + "/package-installer.png");
    };
    // Dispatching an .OrvoSUpd file opens the installer as the only MDI child, maximized, and
    // starts the installation. The picture hook set above fires while Leia-me.txt is placed.
    data->DispatchFile(package);

    QList<QMdiSubWindow *> children = mains.MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    auto *window = qobject_cast<TAtArquivos *>(children.front()->widget());
    ASSERT_TRUE(window);
    window->waitForInstall();
    EXPECT_TRUE(children.front()->isMaximized());
    EXPECT_EQ(window->LStatus->text(), "Arquivos atualizados");
    EXPECT_TRUE(window->MemoResumo->toPlainText().contains("Relatório: "))
        << window->MemoResumo->toPlainText().toStdString();
    // A picture is saved only when ORVO_TEST_SHOTS names a folder; otherwise the test takes none.
    if (const QString folder = qEnvironmentVariable("ORVO_TEST_SHOTS"); !folder.isEmpty())
        mains.grab().save(folder + "/package-installer-summary.png");
    EXPECT_TRUE(QFileInfo::exists(site("Vesk.exe")));
    EXPECT_EQ(watching.lastText(), JoinValues({"Arquivos Atualizados com sucesso"}));

    // The menu entry brings the same window forward.
    mains.ExecutarAtualizaesdoArquivo1->trigger();
    EXPECT_EQ(mains.MdiArea()->subWindowList().size(), 1);

    // A report package: installed, no window.
    QFile::remove(site("Base/Relatorios/Padrao/vendas.rtm"));
    // The .rtm was removed first, so its content proves that this dispatch wrote it. A report
    // package adds no window, so the count stays at one.
    data->DispatchFile(report);
    EXPECT_EQ(readFile(site("Base/Relatorios/Padrao/vendas.rtm")), "relatório");
    EXPECT_EQ(mains.MdiArea()->subWindowList().size(), 1);
}

TEST_F(TAtArquivosTest, ADialogOpenedDuringTheInstallationDoesNotPauseIt)
{
    // Bytes that do not compress: unpacking them takes a while.
    QByteArray big(24 * 1024 * 1024, Qt::Uninitialized);
    // The shift-and-xor steps give a pseudo-random 24 MiB stream, so unpacking lasts long enough
    // to overlap the dialog.
    quint32 x = 2463534242u;
    for (char &c : big) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    const QString package = updatePackage("grande.OrvoSUpd", {{.path = "C:\\Vesk\\App\\Vesk.exe", .bytes = big}});
    auto *window = new TAtArquivos;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->InstallPackage(package);
    ASSERT_TRUE(window->Installing());

    // A modal box of the program, open until the installation has ended.
    QString barAtOpen, barAtEnd;
    bool endedWhileOpen = false;
    // The zero-delay timer fires only once qWaitFor below runs the event loop. box.exec() then
    // spins a nested loop, and the installation must keep advancing inside it.
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Information, "Abrir", "Uma caixa aberta durante a instalação");
        QTimer poll;
        // Polls every 5 ms. The first tick records the bar as the box opened; the tick that sees
        // the installation over records the final bar and closes the box.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (barAtOpen.isEmpty())
                barAtOpen = window->PbProgresso->format();
            if (!window->Installing()) {
                endedWhileOpen = true;
                barAtEnd = window->PbProgresso->format();
                box.done(0);
            }
        });
        poll.start(5);
        // Closes the box after 60 s even if the installation never ends, so the 70 s wait below
        // fails instead of hanging.
        QTimer::singleShot(60000, &box, [&] { box.done(0); });
        box.exec();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Installing() && endedWhileOpen; }, 70000));
    EXPECT_TRUE(endedWhileOpen);
    // A different bar text at the end shows that progress was made while the modal loop ran. The
    // end text shows one of one items and every byte unpacked.
    EXPECT_NE(barAtOpen, barAtEnd);
    EXPECT_EQ(barAtEnd, installProgressText({1, 1, big.size(), big.size()}));
    EXPECT_EQ(readFile(site("Vesk.exe")), big);
    EXPECT_TRUE(window->close());
}

// The package holds a 3 MiB file and an item with empty bytes, which the package lacks.
TEST_F(TAtArquivosTest, BytesCountAsBlocksAreUnpackedAndAFailureShows)
{
    const QByteArray big(3 * 1024 * 1024, 'b');
    const QString package = updatePackage(
        "pacote.OrvoSUpd",
        {{.path = "C:\\Vesk\\App\\Vesk.exe", .bytes = big}, {.path = "C:\\Vesk\\App\\Falta.exe", .bytes = {}}});
    auto *window = new TAtArquivos;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // Every value the bar takes while the one file is unpacked.
    QSet<qint64> within;
    // Only values strictly between 0 and 500, the unpacking part of the bar, are collected; the
    // set keeps each value once.
    QObject::connect(window->PbProgresso, &QProgressBar::valueChanged, [&](int value) {
        if (value > 0 && value < 500)
            within << value;
    });
    window->InstallPackage(package);
    window->waitForInstall();
    // More than ten distinct values means the bar moves as blocks are unpacked, not once per file.
    EXPECT_GT(within.size(), 10) << "the bar moved in " << within.size() << " steps within the file";
    EXPECT_TRUE(QFileInfo::exists(site("Vesk.exe")));
    // An item the package lacks ends the installation: the window says so.
    EXPECT_EQ(window->LStatus->text(), "Atualização não concluída");
    // Vesk.exe is still placed before the missing item stops the run. The bar text gains the
    // not-finished suffix, and a dialog reports the failure.
    EXPECT_TRUE(window->PbProgresso->format().endsWith(" · não concluída"));
    EXPECT_FALSE(watching.dialogs.empty());
    EXPECT_TRUE(window->close());
}

} // namespace
} // namespace orvo::test
