#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace orvo {

// The application's default handler: shows the message of an error that
// nobody caught in an error box. The silent abort shows nothing.
void showUnhandled(const std::exception &e);

// Runs one event handler: swallows the silent abort, shows any other error
// through the default handler. Exceptions never reach the Qt event loop.
void guarded(const std::function<void()> &handler);

// Wraps a handler for connect(): the slot runs inside guarded().
template <typename F>
auto guard(F handler)
{
    return [handler](auto &&...args) { guarded([&] { handler(args...); }); };
}

// QApplication whose notify() runs every event inside the guard, so an
// exception thrown from an overridden event function is reported, not fatal.
class OrvoApplication : public QApplication {
public:
    OrvoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace orvo
