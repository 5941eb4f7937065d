#pragma once

#include "FrameDrawnWait.h"
#include "X11Desktop.h"

#include <optional>

namespace tapspire {

// On X11 a round trip to the server, which answers only once it has carried out every request
// sent before, drawing included. Other desktops give no such answer, so there it returns at once.
class ServerRoundTrip final : public FrameDrawnWait {
public:
    void waitUntilDrawn() override;

private:
    // Looked up on the first wait rather than at start-up, where every round trip delays the
    // first frame; the connection stays the same for the program's life.
    bool looked_ = false;
    std::optional<X11Desktop> x11_;
};

} // namespace tapspire
