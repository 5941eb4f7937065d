#include "ServerRoundTrip.h"

#include "X11Desktop.h"

namespace tapspire {

void ServerRoundTrip::waitUntilDrawn()
{
    if (const auto desktop = X11Desktop::current())
        desktop->waitForServer();
}

} // namespace tapspire
