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

UserInterface &fallback()
{
    static ConsoleUserInterface console;
    return console;
}
} // namespace

UserInterface &ui()
{
    return g_current ? *g_current : fallback();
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
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace orvo
