#include "ServerRoundTrip.h"

#include "X11Desktop.h"

namespace tapspire {

void ServerRoundTrip::waitUntilDrawn()
{
    if (X11Desktop* x11 = X11Desktop::current())
        x11->properties().waitForServer();
}

} // namespace tapspire
