#include "Desktop.h"
#include "FontWarmUp.h"
#include "Form1.h"
#include "Module_GTC.h"
#include "SignalQuitter.h"
#include "StartupGuard.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    tapspire::FontWarmUp fonts;
    tapspire::Desktop::choosePlatform();
    tapspire::StartupGuard guard;
    QApplication app(argc, argv);
    guard.release();
    fonts.applicationCreated();

    QApplication::setApplicationName(QStringLiteral("Tapspire Blitz"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tapspire.Blitz"));
    tapspire::SignalQuitter quitter;

    fonts.waitForFontconfig();
    tapspire::Module_GTC ticks;
    tapspire::Form1 form(ticks);
    form.showCentered();
    // The font thread touches Qt's font database, so it ends while the application object lives.
    fonts.finish();
    return QApplication::exec();
}
