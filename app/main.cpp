#include "Desktop.h"
#include "FontWarmUp.h"
#include "Form1.h"
#include "Module_GTC.h"
#include "SignalQuitter.h"
#include "StartupGuard.h"

#include <QApplication>
#include <QLoggingCategory>

int main(int argc, char* argv[])
{
    // The platform is chosen by writing the environment, which is safe only while no other thread
    // can read it: before the font thread, and before Qt starts its own.
    tapspire::Desktop::choosePlatform();
    tapspire::FontWarmUp fonts;
    tapspire::StartupGuard guard;
    QApplication app(argc, argv);
    guard.release();
    fonts.applicationCreated();
    if (const QString rules = tapspire::Desktop::current().qtLoggingRules(); !rules.isEmpty())
        QLoggingCategory::setFilterRules(rules);

    QApplication::setApplicationName(QStringLiteral("Tapspire Blitz"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tapspire.Blitz"));
    tapspire::SignalQuitter quitter;

    fonts.waitForFontconfig();
    tapspire::Module_GTC ticks;
    tapspire::Form1 form(ticks);
    form.showCentered();
    // The font thread touches Qt's font database, so it ends while the application object lives.
    // Nothing of the window's placement is still pending on the server while this waits.
    fonts.finish();
    return QApplication::exec();
}
