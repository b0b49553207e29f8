/*
 * Exercises the main window TMains: its toolbar panel, its menus and their mnemonics, and what its
 * construction does. Construction registers four file types with the desktop and then writes the
 * default company file, unless a registration fails first. The tests also cover registration when
 * the program is already installed, the user icons, the menu entries and the Abrir button's open
 * dialog. The fixture points the global D at its own TD for each test, so the window finds a data
 * module without a full start-up. Every dialog is recorded through ScriptedUserInterface.
 */
#include "app/TMains.h"
#include "app/ProgramIcons.h"
#include "app/StartupFiles.h"
#include "platform/IniFile.h"
#include "platform/RegisterFileType.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

using namespace orvo;

namespace {

class TMainsTest : public ::testing::Test {
protected:
    // D points at a member of the fixture, so TearDown clears it before that member is destroyed.
    void SetUp() override { D = &data; }
    void TearDown() override { D = nullptr; }

    // Separators come out as "-", so a whole menu, layout included, compares as one list.
    QStringList entries(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }

    test::TestEnvironment env;
    test::ScriptedUserInterface dialogs;
    ScopedUi installed{dialogs};
    TD data;
};

} // namespace

TEST_F(TMainsTest, ToolbarPanelAndMenus)
{
    TMains mains;
    mains.show();
    EXPECT_EQ(mains.windowTitle(), QStringLiteral("Orvo Software Update"));
    EXPECT_FALSE(mains.windowIcon().isNull());
    // The panel is 49 pixels high and lies wholly above the MDI area: its bottom row is above the
    // area's top row.
    EXPECT_EQ(mains.Panel1->height(), 49);
    EXPECT_LT(mains.Panel1->geometry().bottom(), mains.MdiArea()->geometry().top());

    const QList<QToolButton *> buttons = {mains.BAbre, mains.SpeedButton1, mains.SpeedButton3};
    const QStringList captions = {QStringLiteral("&Abrir"), QStringLiteral("Alterar &Db"), QStringLiteral("&Sair")};
    // Buttons and captions are paired by index; from the second button on, each must sit to the
    // right of the one before.
    for (int i = 0; i < 3; ++i) {
        QToolButton *b = buttons[i];
        EXPECT_EQ(b->text(), captions[i]);
        EXPECT_TRUE(b->autoRaise()) << "flat";
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->parentWidget(), mains.Panel1);
        if (i > 0) {
            EXPECT_LT(buttons[i - 1]->x(), b->x()) << "left to right";
        }
    }
    // The object names must be set, because findChild looks widgets up by them.
    for (const char *name : {"BAbre", "SpeedButton1", "SpeedButton3", "Panel1"})
        EXPECT_TRUE(mains.findChild<QWidget *>(QString::fromLatin1(name))) << name;

    QStringList menus;
    for (QAction *a : mains.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&Cadastrar"), QStringLiteral("&Executar")}));
    EXPECT_EQ(entries(mains.Cadastrar1),
              (QStringList{QStringLiteral("&Informar Alterações"), QStringLiteral("-"),
                           QStringLiteral("Criar &Tabelas"), QStringLiteral("Cadastrar &Ações"), QStringLiteral("-"),
                           QStringLiteral("&Criar Arquivo de Atualização")}));
    EXPECT_EQ(entries(mains.Executar1),
              (QStringList{QStringLiteral("Executar Atualizações do &Arquivo"),
                           QStringLiteral("Executar Alterações no &Banco de Dados")}));
    EXPECT_EQ(mains.InformarAlteraes1->objectName(), QStringLiteral("InformarAlteraes1"));
    EXPECT_EQ(mains.ExecutarAtualizaesdoArquivo1->objectName(), QStringLiteral("ExecutarAtualizaesdoArquivo1"));
}

TEST_F(TMainsTest, EveryMenuEntryAndButtonHasItsOwnMnemonic)
{
    TMains mains;
    // The letter after "&", lower case; none when the text has no mnemonic.
    auto letter = [](const QString &text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    // Each text must have a letter, and no two may share one; letters are lower-cased first, so
    // "&A" and "&a" clash.
    auto distinct = [&](const QStringList &texts) {
        QSet<QChar> seen;
        for (const QString &text : texts) {
            const QChar c = letter(text);
            EXPECT_FALSE(c.isNull()) << text.toStdString();
            EXPECT_FALSE(seen.contains(c)) << text.toStdString();
            seen.insert(c);
        }
    };
    // The menu bar and the toolbar are reached from the same window.
    QStringList top;
    for (QAction *a : mains.menuBar()->actions())
        top << a->text();
    for (QToolButton *b : {mains.BAbre, mains.SpeedButton1, mains.SpeedButton3})
        top << b->text();
    distinct(top);
    // The pattern keeps texts whose first character is not "-", which drops the separators; each
    // menu is checked on its own.
    for (QMenu *menu : {mains.Cadastrar1, mains.Executar1})
        distinct(entries(menu).filter(QRegularExpression(QStringLiteral("^[^-]"))));
}

// Constructing the window does the work: no dialog means every registration succeeded, and the
// company file exists afterwards.
TEST_F(TMainsTest, FormCreateRegistersTheFourTypesInOrderAndWritesTheCompanyFile)
{
    TMains mains;
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_TRUE(QFileInfo::exists(env.apDir() + QStringLiteral("/Base/Conf/Emp.Inf")));

    const QString exe = QCoreApplication::applicationFilePath();
    struct Type {
        const char *name;
        const char *glob;
        const char *description;
    } types[] = {
        {"OrvoSUpd_auto_file", "*.OrvoSUpd", "Arquivo Atualizacao Orvo Software Update"},
        {"upd_auto_file", "*.upd", "Script do Orvo Software Update"},
        {"dbu_auto_file", "*.dbu", "Script de Atualizações de Banco de Dados do Orvo Software Update"},
        {"orvor_auto_file", "*.orvor", "Atualizacao Relatorio Orvo Software Update"},
    };
    QStringList mimeTypes;
    // For each type, both files written for it are read back. The MIME package must carry the glob
    // and the description. The desktop entry must carry an Exec line running this executable with
    // %f, and the program's icon name.
    for (const Type &t : types) {
        const FileTypeRegistration r = fileTypeRegistration(QString::fromLatin1(t.name));
        QFile xml(r.mimePackage), entry(r.desktopEntry);
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << t.name;
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << t.name;
        const QString x = QString::fromUtf8(xml.readAll());
        const QString e = QString::fromUtf8(entry.readAll());
        EXPECT_TRUE(x.contains(QStringLiteral("pattern=\"%1\"").arg(QString::fromLatin1(t.glob)))) << t.name;
        EXPECT_TRUE(x.contains(QStringLiteral("<comment>%1</comment>").arg(QString::fromUtf8(t.description))));
        EXPECT_TRUE(e.contains(QStringLiteral("\nExec=%1 %f\n").arg(desktopExecArgument(exe)))) << t.name;
        EXPECT_TRUE(e.contains(QStringLiteral("\nIcon=br.com.orvosistemas.OrvoSoftwareUpdate\n"))) << t.name;
        mimeTypes << r.mimeType;
    }
    // The Default Applications keys come back in the order the types were registered, which is the
    // order of the table above.
    EXPECT_EQ(IniFile(env.configHome() + QStringLiteral("/mimeapps.list"))
                  .ReadSection(QStringLiteral("Default Applications")),
              mimeTypes);
}

TEST_F(TMainsTest, TheFileTypesShowTheProgramsIconsFromTheUsersIconTheme)
{
    TMains mains;
    const QString theme = env.dataHome() + QStringLiteral("/icons/hicolor/scalable/");
    const QStringList icons = {
        QStringLiteral("apps/br.com.orvosistemas.OrvoSoftwareUpdate.svg"),
        QStringLiteral("mimetypes/application-x-dbu-auto-file.svg"),
        QStringLiteral("mimetypes/application-x-orvor-auto-file.svg"),
        QStringLiteral("mimetypes/application-x-orvosupd-auto-file.svg"),
        QStringLiteral("mimetypes/application-x-upd-auto-file.svg"),
    };
    QStringList expected;
    for (const QString &icon : icons)
        expected << theme + icon;
    // The desktop finds a file type's icon by its MIME type's name.
    for (const char *type : {"OrvoSUpd_auto_file", "upd_auto_file", "dbu_auto_file", "orvor_auto_file"}) {
        const QString mimeType = fileTypeRegistration(QString::fromLatin1(type)).mimeType;
        EXPECT_TRUE(expected.contains(theme + QStringLiteral("mimetypes/") + QString(mimeType).replace('/', '-')
                                      + QStringLiteral(".svg")))
            << type;
    }
    // writeUserIcons returns exactly the files it wrote, in this order, and each one must hold SVG
    // text.
    EXPECT_EQ(writeUserIcons(), expected);
    for (const QString &icon : expected) {
        QFile svg(icon);
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << icon.toStdString();
        EXPECT_TRUE(svg.readAll().contains("<svg")) << icon.toStdString();
    }
}

TEST_F(TMainsTest, AnInstalledProgramLeavesTheFileTypesToItsInstallation)
{
    // A fake installed copy: an executable, plus a desktop entry and a MIME package under
    // inst/usr/share.
    const QString exe = env.writeFile(QStringLiteral("inst/usr/bin/orvo-update"), "#!");
    env.writeFile(QStringLiteral("inst/usr/share/applications/br.com.orvosistemas.OrvoSoftwareUpdate.desktop"),
                  "[Desktop Entry]\n");
    env.writeFile(QStringLiteral("inst/usr/share/mime/packages/orvo-software-update.xml"), "<mime-info/>");

    // With that share folder on XDG_DATA_DIRS, registration writes nothing for the user: the data
    // home stays empty and no mimeapps.list appears.
    env.set("XDG_DATA_DIRS", env.root() + QStringLiteral("/inst/usr/share:/usr/share"));
    registerProgramFileTypes(exe);
    EXPECT_TRUE(QDir(env.dataHome()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists(env.configHome() + QStringLiteral("/mimeapps.list")));

    // Installed where the desktop does not look: registered for the user.
    env.set("XDG_DATA_DIRS", QStringLiteral("/usr/share"));
    registerProgramFileTypes(exe);
    QFile entry(fileTypeRegistration(QStringLiteral("OrvoSUpd_auto_file")).desktopEntry);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nExec=" + desktopExecArgument(exe).toUtf8() + " %f\n"));
    EXPECT_TRUE(QFileInfo::exists(
        env.dataHome() + QStringLiteral("/icons/hicolor/scalable/apps/br.com.orvosistemas.OrvoSoftwareUpdate.svg")));
}

TEST_F(TMainsTest, ARegistrationFailureIsShownAndSkipsTheRestOfFormCreate)
{
    // A plain file where the mime/packages folder must go makes writing the first type's package
    // fail.
    QDir().mkpath(env.dataHome() + QStringLiteral("/mime"));
    QFile(env.dataHome() + QStringLiteral("/mime/packages")).open(QIODevice::WriteOnly);

    TMains mains;
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].dialog.kind, DialogKind::Error);
    // The message names the OrvoSUpd package, the first type, so the failure came there. The
    // company file and the later types are skipped, but the window is still built.
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("Falha ao criar chave ") + env.dataHome()
                  + QStringLiteral("/mime/packages/OrvoSUpd_auto_file.xml"));
    EXPECT_FALSE(QFileInfo::exists(env.apDir() + QStringLiteral("/Base/Conf/Emp.Inf")));
    EXPECT_FALSE(QFileInfo::exists(fileTypeRegistration(QStringLiteral("upd_auto_file")).desktopEntry));
    EXPECT_TRUE(mains.MdiArea());
}

TEST_F(TMainsTest, EntriesWithoutTheirWindowsDoNothingAndSairCloses)
{
    TMains mains;
    mains.show();
    dialogs.clear();
    // Entries whose windows are tested elsewhere are left out; anything triggered must show no
    // dialog and open no subwindow.
    for (QAction *a : mains.Cadastrar1->actions() + mains.Executar1->actions())
        if (!a->isSeparator() && a != mains.CriarArquivodeAtualizao1    // the script editor has its window
            && a != mains.InformarAlteraes1 && a != mains.CriarTabelas1 // and so have the catalogue
            && a != mains.CadastrarAes1                                 // entries (tests/catalogue)
            && a != mains.ExecutarAtualizaesdoArquivo1                  // and the installer (tests/package)
            && a != mains.ExecutarAlteraes1)                            // and the alteration run (tests/alter)
            a->trigger();
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_TRUE(mains.MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(mains.isVisible());

    // SpeedButton3 is the Sair button; clicking it closes the window.
    mains.SpeedButton3->click();
    EXPECT_FALSE(mains.isVisible());
}

// Abrir asks with filter 2 selected, starting in Upd_Base. Cancelling leaves the script name
// empty, while a chosen file reaches the fixture's TD through D.
TEST_F(TMainsTest, AbrirRunsTheOpenDialogAndDispatchesTheChoice)
{
    TMains mains;
    mains.show();
    dialogs.cancelFile();
    mains.BAbre->click();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filterIndex, 2);
    EXPECT_EQ(dialogs.fileRequests[0].initialFolder, env.apDir() + QStringLiteral("/Upd_Base"));
    EXPECT_TRUE(data.ScriptFileName.isEmpty());

    dialogs.chooseFile(QStringLiteral("/x/Script Novo.upd"));
    mains.BAbre->click();
    EXPECT_EQ(data.ScriptFileName, QStringLiteral("/x/Script Novo.upd"));
    EXPECT_TRUE(dialogs.dialogs.empty());
}
