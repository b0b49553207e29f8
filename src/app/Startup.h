#pragma once

#include "app/TMains.h"
#include "workspace/TD.h"

#include <QStringList>

#include <memory>

namespace orvo {

// The desktop program up to its message loop.
struct Program {
    std::unique_ptr<TD> data;
    std::unique_ptr<TMains> mains;
    ~Program();
};

// Runs the start-up after the application exists, in this order: the
// termination hook (a request to end the program, such as the engine driver
// check's, ends the message loop once control returns to it), the data
// module D, the main window (FormCreate), the application's icon, then with no
// argument the open dialog, with one or more the main window shown and the
// first argument dispatched. An error that escapes is shown before the
// message loop starts. The main window is visible on return.
// The dispatch opens its windows in the main window, or through `windows`
// when one is given.
std::unique_ptr<Program> startProgram(const QStringList &arguments, DispatchWindows *windows = nullptr);

} // namespace orvo
