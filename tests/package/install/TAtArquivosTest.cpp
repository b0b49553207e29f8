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
#include <QProgressBar>

#include <functional>

namespace orvo::test {
namespace {

// The scripted interface, with a look at the window at one status line.
class WatchingInterface : public ScriptedUserInterface {
public:
    void status(const QString &text) override
    {
        ScriptedUserInterface::status(text);
        if (text == watchedStatus && onStatus)
            onStatus();
    }
    QString watchedStatus;
    std::function<void()> onStatus;
};

class TAtArquivosTest : public InstallTest {
protected:
    // The windows work on the program's data module.
    TAtArquivosTest() : m_previous(D) { D = data.get(); }
    ~TAtArquivosTest() override { D = m_previous; }

    TD *m_previous;
    WatchingInterface watching;
    ScopedUi installedWatching{watching};
};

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
        EXPECT_EQ(window->PbProgresso->value(), 750);
        // Closing waits for the end; a second installation is refused.
        EXPECT_FALSE(window->close());
        window->InstallPackage(package);
        EXPECT_EQ(watching.lastText(), JoinValues({"Aguarde o fim da atualização em andamento"}));
    };
    window->InstallPackage(package);
    EXPECT_TRUE(looked);
    EXPECT_EQ(watching.lastText(), JoinValues({"Arquivos Atualizados com sucesso"}));
    EXPECT_EQ(window->PbProgresso->value(), 1000);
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
    data->DispatchFile(package);

    QList<QMdiSubWindow *> children = mains.MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    auto *window = qobject_cast<TAtArquivos *>(children.front()->widget());
    ASSERT_TRUE(window);
    EXPECT_TRUE(children.front()->isMaximized());
    EXPECT_EQ(window->LStatus->text(), "Atualizando arquivo outra.dll");
    EXPECT_TRUE(QFileInfo::exists(site("Vesk.exe")));
    EXPECT_EQ(watching.lastText(), JoinValues({"Arquivos Atualizados com sucesso"}));

    // The menu entry brings the same window forward.
    mains.ExecutarAtualizaesdoArquivo1->trigger();
    EXPECT_EQ(mains.MdiArea()->subWindowList().size(), 1);

    // A report package: installed, no window.
    QFile::remove(site("Base/Relatorios/Padrao/vendas.rtm"));
    data->DispatchFile(report);
    EXPECT_EQ(readFile(site("Base/Relatorios/Padrao/vendas.rtm")), "relatório");
    EXPECT_EQ(mains.MdiArea()->subWindowList().size(), 1);
}

} // namespace
} // namespace orvo::test
