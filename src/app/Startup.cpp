#include "app/Startup.h"

#include "db/OrvoAliasEditor.h"
#include "ui/EventGuard.h"
#include "workspace/ProgramDataModule.h"

#include <QApplication>

namespace orvo {

namespace {

// Ends the message loop once control is back in it: the operation that asked
// runs on until then, and a request made before the loop started ends the
// program as soon as it starts.
void quitWhenBackInTheLoop()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace

Program::~Program()
{
    mains.reset();
    if (D == data.get())
        D = nullptr;
    data.reset();
}

std::unique_ptr<Program> startProgram(const QStringList &arguments, DispatchWindows *windows)
{
    // The alias editor's check of the engine's driver registration (run when
    // the data module is created, and whenever an alias is re-pointed) asks
    // the program to end after repairing it.
    setTerminationHook(quitWhenBackInTheLoop);

    auto program = std::make_unique<Program>();
    program->data = std::make_unique<TD>();
    D = program->data.get();
    program->mains = std::make_unique<TMains>();
    QApplication::setWindowIcon(program->mains->windowIcon());
    if (windows)
        D->setDispatchWindows(windows);

    TMains &mains = *program->mains;
    if (arguments.isEmpty()) {
        guarded([&] { mains.BAbreClick(); });
    } else {
        mains.showMaximized();
        guarded([&] { D->DispatchFile(arguments.constFirst()); });
    }
    // Cancelled or not, the main window is what the message loop shows.
    if (!mains.isVisible())
        mains.showMaximized();
    // A modal dialog of the start-up may have taken the request out of the
    // queue before the message loop ran, where ending it did nothing: ask
    // again for the loop that starts now.
    if (terminationRequested())
        quitWhenBackInTheLoop();
    return program;
}

} // namespace orvo
