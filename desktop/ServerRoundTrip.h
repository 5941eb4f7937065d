#pragma once

#include "FrameDrawnWait.h"

namespace tapspire {

class X11Desktop;

// On X11 a round trip to the server, which answers only once it has carried out every request
// sent before, drawing included. Other desktops give no such answer, so there it returns at once.
class ServerRoundTrip final : public FrameDrawnWait {
public:
    // `x11`: the desktop's X11 side, none off X11 (DesktopSession::x11()).
    explicit ServerRoundTrip(X11Desktop* x11);

    void waitUntilDrawn() override;

private:
    X11Desktop* x11_;
};

} // namespace tapspire
