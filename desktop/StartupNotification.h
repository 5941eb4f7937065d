#pragma once

#include <QByteArray>

class QWidget;

namespace tapspire {

class X11Properties;

// A launch from a desktop menu asks for startup notification (the desktop file says so): the
// launcher shows that the game is starting until the game's window tells it has appeared. Qt's
// X11 platform would take the launch's id out of the environment while the application object
// is built, when other threads, the font warm-up's among them, read the environment. So the id
// is taken here, first thing, and the desktop told as Qt would have told it.
class StartupNotification {
public:
    // Takes the id from DESKTOP_STARTUP_ID, and unsets it so that programs started later do not
    // inherit it. It writes the environment, so call it before any other thread starts. Off X11
    // the environment is left to the platform.
    static StartupNotification takeFromEnvironment();

    // Names the launch on `window`, not shown yet, for the window manager to give it the focus
    // the launch asked for.
    void nameOn(const X11Properties& x11, QWidget& window) const;
    // Tells the launcher its window has appeared; once only.
    void complete(const X11Properties& x11);

private:
    explicit StartupNotification(QByteArray id);

    QByteArray id_;
};

} // namespace tapspire
