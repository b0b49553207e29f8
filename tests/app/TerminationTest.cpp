#include "app/Startup.h"
#include "db/OrvoAliasEditor.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "workspace/ProgramDataModule.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvo;

namespace {

// The script editor's place in the dispatch, taken by something that lets
// the queued events run, as a modal dialog of the start-up would.
class EventsDuringStartUp : public DispatchWindows {
public:
    void openScriptEditor(const QString &) override { QCoreApplication::processEvents(); }
};

} // namespace

// A broken driver registration found while the data module is created asks
// the program to end: the start-up runs on, and the message loop ends as
// soon as it starts.
TEST(TerminationHook, ARequestAtStartUpEndsTheMessageLoopOnceItRuns)
{
    test::TestEnvironment env;
    env.writeFile(env.engineConfig().mid(env.root().size() + 1), "[Outro]\r\nTYPE=MSACCESS\r\n");
    test::ScriptedUserInterface dialogs;
    ScopedUi installed(dialogs);
    clearTerminationRequest();

    EventsDuringStartUp windows;
    auto program = startProgram({QStringLiteral("/x/s.upd")}, &windows);
    EXPECT_TRUE(terminationRequested());
    ASSERT_FALSE(dialogs.dialogs.empty());
    EXPECT_TRUE(dialogs.texts().constFirst().startsWith(QStringLiteral("Ha um erro grave")));
    // The start-up went on.
    EXPECT_EQ(D->ScriptFileName, QStringLiteral("/x/s.upd"));
    EXPECT_TRUE(program->mains->isVisible());

    QTimer guard; // ends a loop that nothing else would end
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);

    program.reset();
    clearTerminationRequest();
    setTerminationHook({});
}
