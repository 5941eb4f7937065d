#pragma once

#include "Desktop.h"

#include <QString>

#include <memory>

namespace tapspire {

class X11Desktop;

// The desktop the game runs on, for the whole run: main() creates it once the application object
// exists and hands it to every class that carries out the desktop's decisions. It owns the X11
// side of the desktop layer (none off X11) and what the decisions' log remembers, and goes before
// the application object does.
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();

    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The desktop as it is now: on X11 the window manager can start or change while the game runs.
    Desktop now();

    X11Desktop* x11() const { return x11_.get(); }

private:
    std::unique_ptr<X11Desktop> x11_;
    Desktop::Noted noted_;
    QString lastSeen_;
};

} // namespace tapspire
