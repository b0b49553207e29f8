#include "app/Startup.h"

#include "lib/gui/EventGuard.h"

#include <QApplication>

namespace orvo {

Program::~Program()
{
    mains.reset();
    if (D == data.get())
        D = nullptr;
    data.reset();
}

std::unique_ptr<Program> startProgram(const QStringList &arguments, DispatchWindows *windows)
{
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
    return program;
}

} // namespace orvo
