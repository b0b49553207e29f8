/*
 * Checks startProgram, which builds the program object holding a data module and a main window;
 * the data module is published through the global D while that object lives. Without arguments it
 * asks for a file with the upd suffix before anything else. With arguments it hands only the first
 * one to the dispatch, using the DispatchWindows passed in when there is one. An error escaping
 * the dispatch is shown before the message loop, and in every case tested the main window ends up
 * visible. The fixture installs a ScriptedUserInterface, so file requests and dialogs are recorded
 * and answered from a queue.
 */
#include "app/Startup.h"
#include "platform/RegisterFileType.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "ui/OrvoError.h"
#include "workspace/ProgramDataModule.h"

#include <QFileInfo>
#include <QMdiArea>
#include <gtest/gtest.h>

using namespace orvo;

namespace {

class StartupTest : public ::testing::Test {
protected:
    test::TestEnvironment env;
    test::ScriptedUserInterface dialogs;
    // Declared after dialogs, so it is built once dialogs exists and torn down before it.
    ScopedUi installed{dialogs};
};

// Dispatch windows whose package installer fails.
class FailingInstaller : public DispatchWindows {
public:
    explicit FailingInstaller(bool silent) : m_silent(silent) {}
    void openPackageInstaller(const QString &) override
    {
        // The silent kind throws EAbort; the other throws an Error carrying a message to be shown.
        if (m_silent)
            throw EAbort();
        throw Error(QStringLiteral("Pacote danificado"));
    }

private:
    bool m_silent;
};

} // namespace

TEST_F(StartupTest, WithoutArgumentsTheOpenDialogComesFirst)
{
    dialogs.cancelFile();
    {
        // The inner block destroys the program before the check below, which expects D to be
        // cleared with it.
        auto program = startProgram({});
        EXPECT_EQ(D, program->data.get());
        ASSERT_EQ(dialogs.fileRequests.size(), 1u);
        EXPECT_EQ(dialogs.fileRequests[0].defaultSuffix, QStringLiteral("upd"));
        EXPECT_TRUE(QFileInfo(env.apDir() + QStringLiteral("/Upd_Base/Scripts")).isDir());
        // Cancelled: the empty main window, nothing said.
        EXPECT_TRUE(program->mains->isVisible());
        EXPECT_TRUE(program->mains->isMaximized());
        EXPECT_TRUE(program->mains->MdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(dialogs.dialogs.empty());
        // The main window's creation did its work.
        EXPECT_TRUE(QFileInfo::exists(env.apDir() + QStringLiteral("/Base/Conf/Emp.Inf")));
        EXPECT_TRUE(QFileInfo::exists(fileTypeRegistration(QStringLiteral("orvor_auto_file")).desktopEntry));
    }
    EXPECT_EQ(D, nullptr);

    dialogs.chooseFile(QStringLiteral("/x/s.upd"));
    auto program = startProgram({});
    // A chosen file becomes the script the data module works on.
    EXPECT_EQ(D->ScriptFileName, QStringLiteral("/x/s.upd"));
    EXPECT_TRUE(program->mains->isVisible());
}

TEST_F(StartupTest, AnArgumentIsDispatchedOnlyTheFirst)
{
    // Only a first argument ending in lower-case .upd is taken as a script. The .UPD suffix gives
    // none, and so does a text file in first place. A second argument is not looked at in any
    // case.
    struct Case {
        QStringList arguments;
        QString script;
    } cases[] = {
        {{QStringLiteral("/x/Meu Script.upd")}, QStringLiteral("/x/Meu Script.upd")},
        {{QStringLiteral("/x/s.upd"), QStringLiteral("/x/t.upd")}, QStringLiteral("/x/s.upd")},
        {{QStringLiteral("/x/s.UPD")}, QString()},
        {{QStringLiteral("/x/leiame.txt"), QStringLiteral("/x/t.upd")}, QString()},
    };
    // Each iteration starts a new program; the previous one is destroyed when its variable goes
    // out of scope.
    for (const Case &c : cases) {
        auto program = startProgram(c.arguments);
        EXPECT_EQ(D->ScriptFileName, c.script) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(program->mains->isVisible());
        // A script opens the script editor.
        EXPECT_EQ(program->mains->MdiArea()->subWindowList().size(), c.script.isEmpty() ? 0 : 1);
    }
    // With arguments given, the open dialog is never requested.
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_TRUE(dialogs.dialogs.empty());
}

TEST_F(StartupTest, AnErrorEscapingTheDispatchIsShownBeforeTheLoop)
{
    FailingInstaller failing(false);
    // The .OrvoSUpd argument reaches openPackageInstaller of the windows passed in, which throws
    // here.
    auto program = startProgram({QStringLiteral("/x/p.OrvoSUpd")}, &failing);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].dialog.kind, DialogKind::Error);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Pacote danificado"));
    EXPECT_TRUE(program->mains->isVisible());

    // The silent abort has shown its message already.
    FailingInstaller silent(true);
    // Cleared so that the dialog count below covers the second start alone.
    dialogs.clear();
    auto second = startProgram({QStringLiteral("/x/p.OrvoSUpd")}, &silent);
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_TRUE(second->mains->isVisible());
}
