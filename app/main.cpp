#include "Desktop.h"
#include "DesktopSession.h"
#include "FontWarmUp.h"
#include "Form1.h"
#include "LateReaderMessages.h"
#include "Module_GTC.h"
#include "SignalQuitter.h"
#include "StartupGuard.h"
#include "StartupNotification.h"
#include "X11Desktop.h"

#include <QApplication>
#include <QLoggingCategory>

int main(int argc, char* argv[])
{
    // The platform is chosen, and the launch's startup id taken, by writing the environment,
    // which is safe only while no other thread can read it: before the font thread, and before
    // Qt starts its own.
    tapspire::Desktop::choosePlatform();
    tapspire::StartupNotification launch = tapspire::StartupNotification::takeFromEnvironment();
    tapspire::FontWarmUp fonts;
    tapspire::StartupGuard guard;
    QApplication app(argc, argv);
    guard.release();
    tapspire::LateReaderMessages lateReader;
    // The desktop layer for the whole run, handed to the window; it goes before the application.
    tapspire::DesktopSession desktop;
    fonts.applicationCreated();
    if (const QString rules = desktop.now().qtLoggingRules(); !rules.isEmpty())
        QLoggingCategory::setFilterRules(rules);

    QApplication::setApplicationName(QStringLiteral("Tapspire Blitz"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tapspire.Blitz"));
    tapspire::SignalQuitter quitter;

    fonts.waitForFontconfig();
    tapspire::Module_GTC ticks;
    tapspire::Form1 form(ticks, desktop);
    if (tapspire::X11Desktop* x11 = desktop.x11())
        launch.nameOn(x11->properties(), form);
    form.showCentered();
    if (tapspire::X11Desktop* x11 = desktop.x11())
        launch.complete(x11->properties());
    // The font thread touches Qt's font database, so it ends while the application object lives.
    // Nothing of the window's placement is still pending on the server while this waits.
    fonts.finish();
    if (quitter.quitRequested())
        return 0;
    return QApplication::exec();
}
