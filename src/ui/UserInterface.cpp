/*
 * Chooses the interface ui() returns: the calling thread's own one first, then the one setUi
 * installed, then a console interface; the base class supplies empty progress and event hooks.
 */
#include "ui/UserInterface.h"

#include "ui/ConsoleUserInterface.h"

namespace orvo {

UserInterface::~UserInterface() = default;

void UserInterface::status(const QString &)
{
}
void UserInterface::progress(qint64, qint64)
{
}
void UserInterface::processEvents()
{
}

namespace {
UserInterface *g_current = nullptr;
// A worker thread's own interface, which hands questions to the window
// thread (BackgroundWork).
thread_local UserInterface *t_thread = nullptr;

UserInterface &fallback()
{
    // Built on first use only.
    static ConsoleUserInterface console;
    return console;
}
} // namespace

UserInterface &ui()
{
    if (t_thread)
        return *t_thread;
    return g_current ? *g_current : fallback();
}

UserInterface *setThreadUi(UserInterface *ui)
{
    UserInterface *previous = t_thread;
    t_thread = ui;
    return previous;
}

UserInterface *setUi(UserInterface *ui)
{
    UserInterface *previous = g_current;
    g_current = ui;
    return previous;
}

QString displayText(const QString &text)
{
    QString out = text;
    // Pairs are replaced before lone returns, so "a\r\nb\rc" gives "a\nb\nc" and not two breaks
    // between a and b.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace orvo
