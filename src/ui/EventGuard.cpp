/*
 * Keeps exceptions from escaping into Qt. guarded() drops the silent abort and shows any other
 * std::exception in an error box, and OrvoApplication routes each event delivery through it.
 */
#include "ui/EventGuard.h"

#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "ui/OrvoError.h"
#include "ui/UserInterface.h"

namespace orvo {

void showUnhandled(const std::exception &e)
{
    Dialog d;
    d.kind = DialogKind::Error;
    d.caption =
        QApplication::applicationDisplayName().isEmpty() ? captions::Error : QApplication::applicationDisplayName();
    d.text = messageOf(e);
    d.buttons = {{Answer::Ok, captions::Ok}};
    d.closeAnswer = Answer::Ok;
    ui().ask(d);
}

void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        showUnhandled(e);
    }
}

OrvoApplication::OrvoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool OrvoApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    // When the handler throws, result stays false and the error is shown.
    guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace orvo
