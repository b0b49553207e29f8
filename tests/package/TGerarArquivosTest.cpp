/*
 * Drives the TGerarArquivos window, an editor of update scripts whose grid holds one row per file
 * section with its Replicar, TmpDataBase and DllDir values, and whose Copiar button builds a
 * package into the destination typed or chosen in CbDestino. The ScriptEditor fixture points the
 * global D at its own data, writes scripts under a temporary root and records dialogs through a
 * scripted user interface. The tests cover the layout, loading and adding rows, the 255-item
 * limit, keyboard focus, saving, building on a worker with the buttons disabled, signing with a
 * key kept in the settings, closing during a build and opening the editor from TMains.
 */
#include "package/TGerarArquivos.h"
#include "app/TMains.h"
#include "archive/TArchiver.h"
#include "package/PackageTestSupport.h"
#include "signing/PackageSignature.h"
#include "signing/SigningSettings.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// An [Information] header gives CompatedFileName, which becomes PackageName; each other section is
// one file whose keys fill the grid columns, so Vesk.exe reads "N|T1|S" and Cadastro.dat, with
// only Replicar, reads "S||".
const QByteArray kScript = "[Information]\r\n"
                           "CompatedFileName=Pacote\r\n"
                           "Aplicativo=Vesk\r\n"
                           "[C:\\Vesk\\Vesk.exe]\r\n"
                           "Replicar=N\r\n"
                           "TmpDataBase=T1\r\n"
                           "DllDir=S\r\n"
                           "[C:\\Vesk\\Cadastro.dat]\r\n"
                           "Replicar=S\r\n";

class ScriptEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // D is saved here and put back in TearDown, so each test's editor reads this fixture's
        // data and later tests see the pointer as before.
        previous = D;
        D = &data;
    }
    void TearDown() override { D = previous; }

    // The grid as text: one "path|replicar|tmp|dll" line per row.
    static QStringList grid(const TGerarArquivos &w)
    {
        // Built from rows(), so the trailing empty row shows as "|||".
        QStringList lines;
        for (const ScriptItem &r : w.rows())
            lines << QStringList{r.Arquivo, r.Replicar, r.TmpDataBase, r.DllDir}.join('|');
        return lines;
    }
    QString loadScript(TGerarArquivos &w, const QByteArray &text = kScript)
    {
        // ScriptFileName is set before LoadScript and returned for later saving and reloading
        // checks.
        data.ScriptFileName = env.writeFile("Scripts/Vesk.upd", text);
        w.LoadScript(data.ScriptFileName);
        return data.ScriptFileName;
    }

    TestEnvironment env;
    ScriptedUserInterface dialogs;
    ScopedUi installed{dialogs};
    TD data;
    TD *previous = nullptr;
};

} // namespace

TEST_F(ScriptEditor, ShowsTheGridTheDestinationAndTheButtons)
{
    TGerarArquivos w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Gerar Arquivo de Atualizacao");
    ASSERT_EQ(w.Arquivos->columnCount(), 4);
    const QStringList titles = {"Arquivo", "Replicar", "TmpData", "DllDir"};
    // Expected column widths in pixels, checked one by one against the titles.
    const int widths[] = {456, 33, 55, 64};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(w.Arquivos->horizontalHeaderItem(c)->text(), titles[c]);
        EXPECT_EQ(w.Arquivos->columnWidth(c), widths[c]);
    }
    EXPECT_FALSE(w.Arquivos->verticalHeader()->isVisible());
    EXPECT_TRUE(w.Arquivos->showGrid());
    EXPECT_EQ(w.Arquivos->selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_TRUE(w.Arquivos->editTriggers() & QAbstractItemView::AnyKeyPressed);
    // A new editor holds just the empty row where a file can be typed.
    EXPECT_EQ(grid(w), QStringList{"|||"}); // one empty row for typing

    EXPECT_TRUE(w.CbDestino->isEditable());
    // The destination starts at Upd_Base under the program folder and also offers the letters D:
    // and E:.
    EXPECT_EQ(w.CbDestino->currentText(), env.apDir() + "/Upd_Base");
    QStringList entries;
    for (int i = 0; i < w.CbDestino->count(); ++i)
        entries << w.CbDestino->itemText(i);
    EXPECT_EQ(entries, (QStringList{env.apDir() + "/Upd_Base", "D:", "E:"}));

    EXPECT_EQ(w.BCopiar->text(), "C&opiar");
    EXPECT_EQ(w.BAddList->text(), "A&rquivo");
    EXPECT_EQ(w.BAddList->toolTip(), "Adicionar Novo Arquivo");
    EXPECT_EQ(w.BSalva->text(), "Sal&var");
    for (QToolButton *b : {w.BCopiar, w.BAddList, w.BSalva}) {
        EXPECT_TRUE(b->isEnabled());
        // Every button lies left of the grid, and the checks below order them top to bottom.
        EXPECT_LT(b->geometry().right(), w.Arquivos->geometry().left()); // a column on the left
    }
    EXPECT_LT(w.BCopiar->geometry().top(), w.BAddList->geometry().top());
    EXPECT_LT(w.BAddList->geometry().top(), w.BSalva->geometry().top());
}

TEST_F(ScriptEditor, LoadsOneRowPerItemAndAnEmptyRow)
{
    TGerarArquivos w;
    loadScript(w);
    // Two items plus the empty row; Cadastro.dat has no TmpDataBase or DllDir, so those cells stay
    // empty.
    EXPECT_EQ(grid(w), (QStringList{"C:\\Vesk\\Vesk.exe|N|T1|S", "C:\\Vesk\\Cadastro.dat|S||", "|||"}));
    EXPECT_EQ(data.PackageName, "Pacote");

    // Loading again replaces the rows; a script with only its header lists none.
    loadScript(w, "[Information]\r\nCompatedFileName=Outro\r\n");
    // The second load replaces the rows, and the header alone leaves only the empty row.
    EXPECT_EQ(grid(w), QStringList{"|||"});
    EXPECT_EQ(data.PackageName, "Outro");
    EXPECT_TRUE(dialogs.dialogs.empty());
}

TEST_F(ScriptEditor, AddsAChosenFileUnlessItIsListed)
{
    TGerarArquivos w;
    loadScript(w);
    // Typed flags of the empty row stay with the file added into it.
    w.Arquivos->setItem(2, 1, new QTableWidgetItem("S"));

    // Queues the answer of the next file dialog; BAddListClick then reads it.
    dialogs.chooseFile("/opt/vesk/relatorios.orvor");
    w.BAddListClick();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests.back().filterIndex, 4); // the report packages
    // The file fills row 2, keeping the "S" typed there before, and a new empty row follows it.
    EXPECT_EQ(grid(w).mid(2), (QStringList{"/opt/vesk/relatorios.orvor|S||", "|||"}));

    // Another letter case is another file; the same path is refused.
    dialogs.chooseFile("C:\\Vesk\\VESK.exe");
    w.BAddListClick();
    dialogs.chooseFile("C:\\Vesk\\Vesk.exe");
    EXPECT_THROW(w.BAddListClick(), EAbort);
    // A cancelled dialog adds nothing and shows no message.
    dialogs.cancelFile();
    w.BAddListClick();
    EXPECT_EQ(grid(w),
              (QStringList{"C:\\Vesk\\Vesk.exe|N|T1|S", "C:\\Vesk\\Cadastro.dat|S||", "/opt/vesk/relatorios.orvor|S||",
                           "C:\\Vesk\\VESK.exe|||", "|||"}));
    // Only the refused duplicate produced a dialog.
    EXPECT_EQ(dialogs.texts(),
              QStringList{JoinValues(
                  {"Arquivo \"C:\\Vesk\\Vesk.exe\" ja existente", "\r", "Não é possível adicionar o arquivo"})});
}

TEST_F(ScriptEditor, TypingIntoTheEmptyRowMakesAnItem)
{
    TGerarArquivos w;
    w.show();
    loadScript(w);
    w.Arquivos->setCurrentCell(2, 0);
    w.Arquivos->edit(w.Arquivos->model()->index(2, 0));
    auto *editor = w.Arquivos->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "/opt/vesk/Dados");
    QTest::keyClick(editor, Qt::Key_Return);
    // Without this the edited text is not yet in the grid when rows() is read.
    QCoreApplication::processEvents(); // the grid takes the text after the key
    EXPECT_EQ(grid(w).mid(2), (QStringList{"/opt/vesk/Dados|||", "|||"}));

    // The list holds 255 items: a 256th, added or typed, is refused.
    for (int i = 3; i < 255; ++i)
        w.AddFileRow(QStringLiteral("/opt/vesk/a%1").arg(i));
    // Rows 0 to 2 already hold items, and i runs from 3 to 254, adding 252 more: 255 in all.
    EXPECT_EQ(countScriptItems(w.rows()), 255);
    EXPECT_THROW(w.AddFileRow("/opt/vesk/demais"), EAbort);
    // Typing into the empty row at index 255 leaves 256 rows, the 255 items plus the empty one,
    // and counts no new item.
    w.Arquivos->setItem(255, 0, new QTableWidgetItem("/opt/vesk/digitado"));
    EXPECT_EQ(w.Arquivos->rowCount(), 256);
    EXPECT_EQ(countScriptItems(w.rows()), 255);
    const QString full =
        JoinValues({"A lista já tem 255 arquivos, o máximo permitido", "\r", "Não é possível adicionar o arquivo"});
    // The refused add and the refused typing each showed the same message.
    EXPECT_EQ(dialogs.texts(), (QStringList{full, full}));
}

TEST_F(ScriptEditor, TabLeavesTheGridWhoseCellsAreWalkedWithTheArrows)
{
    TGerarArquivos w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    loadScript(w);
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        w.Arquivos->setFocus();
        w.Arquivos->setCurrentCell(0, 0);
        // Right moves between cells inside the grid, so arrows do not leave it.
        QTest::keyClick(w.Arquivos, Qt::Key_Right);
        EXPECT_EQ(w.Arquivos->currentColumn(), 1);
        // Tab and Backtab both move focus out of the grid instead of to the next cell.
        QTest::keyClick(w.Arquivos, key);
        EXPECT_NE(QApplication::focusWidget(), w.Arquivos) << key; // on to the buttons and the destination
    }
}

TEST_F(ScriptEditor, SavingKeepsSectionsThatLeftTheGrid)
{
    TGerarArquivos w;
    const QString script = loadScript(w);
    // The first item leaves the list, the second changes.
    w.Arquivos->removeRow(0);
    w.Arquivos->item(0, 1)->setText("N");
    w.Arquivos->setItem(0, 3, new QTableWidgetItem("S"));
    w.BSalvaClick();

    TGerarArquivos again;
    again.LoadScript(script);
    // Vesk.exe comes back with its old values, so the save kept its section in the file though it
    // was no longer in the grid.
    EXPECT_EQ(grid(again), (QStringList{"C:\\Vesk\\Vesk.exe|N|T1|S", "C:\\Vesk\\Cadastro.dat|N||S", "|||"}));
    EXPECT_TRUE(readBytes(script).startsWith("[Information]\r\nCompatedFileName=Pacote\r\nAplicativo=Vesk\r\n"));
    EXPECT_TRUE(dialogs.dialogs.empty());
}

TEST_F(ScriptEditor, CopiarBuildsThePackageWithTheButtonsDisabled)
{
    // A 4000-byte file, named by the script's only section with a path under the temporary root.
    writeStampedFile(env.root() + "/app/Vesk.exe", patternBytes(4000), QDateTime::currentDateTime());
    TGerarArquivos w;
    loadScript(w, "[Information]\r\nCompatedFileName=Pacote\r\n[" + env.root().toUtf8() + "/app/Vesk.exe]\r\n");
    w.CbDestino->setCurrentText(env.root() + "/Saida");
    EXPECT_FALSE(w.PbCopia->isVisible());
    QTest::mouseClick(w.BCopiar, Qt::LeftButton);
    // The build goes on on its worker, the buttons disabled meanwhile.
    ASSERT_TRUE(w.Building());
    EXPECT_FALSE(w.BCopiar->isEnabled() || w.BAddList->isEnabled() || w.BSalva->isEnabled());
    w.waitForBuild();

    EXPECT_TRUE(w.BCopiar->isEnabled() && w.BAddList->isEnabled() && w.BSalva->isEnabled());
    EXPECT_EQ(w.PbCopia->value(), 1000);
    // 4000 bytes over 1024 is about 3.9, written with a decimal comma for both done and total.
    EXPECT_EQ(w.PbCopia->format(), "3,9 kB de 3,9 kB");
    // The package is CompatedFileName plus ".OrvoSUpd" in the destination folder.
    EXPECT_EQ(w.lastBuild().packageFile, env.root() + "/Saida/Pacote.OrvoSUpd");
    EXPECT_TRUE(QFile::exists(w.lastBuild().packageFile));
    EXPECT_EQ(dialogs.texts(), QStringList{"Copia Terminada"});
}

TEST_F(ScriptEditor, ASigningKeyInTheSettingsSignsWhatCopiarBuilds)
{
    writeStampedFile(env.root() + "/app/Vesk.exe", patternBytes(4000), QDateTime::currentDateTime());
    const SecretKey key = generateSecretKey();
    // The secret key is written as text protected by a passphrase, with the cost values given in
    // the call.
    const QString keyFile =
        env.writeFile("chaves/casa.key", secretKeyText(key, "frase da casa", {16384, 8u << 20})); // light scrypt
    const QString package = env.root() + "/Saida/Pacote.OrvoSUpd";
    const QByteArray script =
        "[Information]\r\nCompatedFileName=Pacote\r\n[" + env.root().toUtf8() + "/app/Vesk.exe]\r\n";
    {
        // This editor is destroyed at the end of the block; the next one must still find the key
        // file through the settings.
        TGerarArquivos w;
        loadScript(w, script);
        w.CbDestino->setCurrentText(env.root() + "/Saida");
        EXPECT_TRUE(w.EdChave->text().isEmpty());
        // Chosen with "...": kept in the settings for the next editor.
        dialogs.chooseFile(keyFile);
        // BChave opens a file dialog and puts the chosen file into EdChave and into
        // SigningSettings.
        QTest::mouseClick(w.BChave, Qt::LeftButton);
        EXPECT_EQ(w.EdChave->text(), keyFile);
        EXPECT_EQ(SigningSettings::secretKeyFile(), keyFile);

        // A wrong passphrase stops before anything is built.
        dialogs.enter("frase errada");
        // The passphrase is asked before the build starts, so a wrong one leaves nothing building
        // and no package file.
        QTest::mouseClick(w.BCopiar, Qt::LeftButton);
        EXPECT_FALSE(w.Building());
        EXPECT_FALSE(QFile::exists(package));
        EXPECT_TRUE(dialogs.lastText().contains("Senha incorreta")) << dialogs.lastText().toStdString();
    }
    TGerarArquivos w;
    EXPECT_EQ(w.EdChave->text(), keyFile);
    loadScript(w, script);
    w.CbDestino->setCurrentText(env.root() + "/Saida");
    dialogs.clear();
    dialogs.enter("frase da casa");
    QTest::mouseClick(w.BCopiar, Qt::LeftButton);
    w.waitForBuild();
    // One masked passphrase request for the whole successful build.
    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_TRUE(dialogs.inputs.front().masked);
    EXPECT_EQ(w.lastBuild().signedBy, keyIdText(key.id));
    // The package verifies against the key's public half, and signedBy names the key's id.
    EXPECT_EQ(verifyPackage(package, {key.publicKey()}).status, PackageSignature::Valid);
    EXPECT_EQ(dialogs.texts(), QStringList{"Copia Terminada"});

    // Emptied, packages are built unsigned again.
    w.EdChave->setText(QString());
    // Called directly, as finishing the edit would, so that the next Copiar builds without a key.
    w.EdChaveEditingFinished();
    QTest::mouseClick(w.BCopiar, Qt::LeftButton);
    w.waitForBuild();
    EXPECT_EQ(readPackageSignature(package).status, PackageSignature::Unsigned);
}

TEST_F(ScriptEditor, ClosingTheEditorDuringCopiarWaitsForTheBuild)
{
    TMains mains;
    mains.show();
    // Links data to the main window so DispatchFile opens the editor in its MDI area; the link is
    // undone at the end, before mains goes away.
    data.setDispatchWindows(&mains);
    // A 200000-byte source keeps the build running while the window is closed.
    writeStampedFile(env.root() + "/app/Vesk.exe", patternBytes(200000), QDateTime::currentDateTime());
    data.DispatchFile(
        env.writeFile("Scripts/Vesk.upd",
                      "[Information]\r\nCompatedFileName=Pacote\r\n[" + env.root().toUtf8() + "/app/Vesk.exe]\r\n"));
    ASSERT_EQ(mains.MdiArea()->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> frame = mains.MdiArea()->subWindowList().front();
    QPointer<TGerarArquivos> editor = qobject_cast<TGerarArquivos *>(frame->widget());
    ASSERT_TRUE(editor);
    editor->CbDestino->setCurrentText(env.root() + "/Saida");

    QTest::mouseClick(editor->BCopiar, Qt::LeftButton);
    ASSERT_TRUE(editor->Building());
    // The person closes the editor's window during the build.
    EXPECT_FALSE(frame->close());
    ASSERT_TRUE(editor);                                          // still there while the build goes on
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor; }, 20000)); // then it closes
    EXPECT_TRUE(QFile::exists(env.root() + "/Saida/Pacote.OrvoSUpd"));
    EXPECT_EQ(dialogs.texts(), QStringList{"Copia Terminada"});
    // After the build the editor's window is gone from the MDI area.
    EXPECT_TRUE(mains.MdiArea()->subWindowList().isEmpty());
    data.setDispatchWindows(nullptr);
}

TEST_F(ScriptEditor, TheMainWindowOpensOneEditor)
{
    TMains mains;
    mains.show();
    data.setDispatchWindows(&mains);
    const QString script = env.writeFile("Scripts/Vesk.upd", kScript);
    data.DispatchFile(script);
    mains.CriarArquivodeAtualizao1->trigger();
    // A script dispatched twice, with the menu action between, still leaves a single editor
    // window.
    data.DispatchFile(script);

    ASSERT_EQ(mains.MdiArea()->subWindowList().size(), 1);
    auto *editor = qobject_cast<TGerarArquivos *>(mains.MdiArea()->subWindowList().front()->widget());
    ASSERT_TRUE(editor);
    // Maximised as from the menu, the script named in its title.
    EXPECT_TRUE(mains.MdiArea()->subWindowList().front()->isMaximized());
    // The script's file name is added to the window title.
    EXPECT_EQ(editor->windowTitle(), "Gerar Arquivo de Atualizacao - Vesk.upd");
    // Two items and the empty row.
    EXPECT_EQ(grid(*editor).size(), 3);
    EXPECT_EQ(data.ScriptFileName, script);
    EXPECT_EQ(data.PackageName, "Pacote");
    data.setDispatchWindows(nullptr);
}
