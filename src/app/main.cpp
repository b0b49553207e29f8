// orvo-update: the desktop program of Orvo Software Update. One optional
// argument, the path of a file to act on by its extension; further arguments
// are ignored.

#include "app/ScreenshotMode.h"
#include "app/Startup.h"
#include "platform/ProgramInstallation.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "ui/QtUserInterface.h"

#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char **argv)
{
    orvo::OrvoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvo-update"));
    QApplication::setApplicationDisplayName(orvo::captions::Application);
    QApplication::setApplicationVersion(QStringLiteral(ORVO_VERSION));
    // The desktop entry whose icon and name the desktop shows for the windows.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(orvo::kProgramId));

    // The platform's own dialogs (the open dialog) in Portuguese, where Qt's
    // translations are installed.
    QTranslator platformTexts;
    if (platformTexts.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&platformTexts);

    orvo::QtUserInterface dialogs;
    orvo::ScopedUi installed(dialogs);
    orvo::startScreenshotMode();

    auto program = orvo::startProgram(QApplication::arguments().mid(1));
    orvo::screenshotModeLoopStarting();
    return app.exec();
}
