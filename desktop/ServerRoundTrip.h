#pragma once

#include "FrameDrawnWait.h"

namespace tapspire {

// On X11 a round trip to the server, which answers only once it has carried out every request
// sent before, drawing included. Other desktops give no such answer, so there it returns at once.
class ServerRoundTrip final : public FrameDrawnWait {
public:
    void waitUntilDrawn() override;
};

} // namespace tapspire
