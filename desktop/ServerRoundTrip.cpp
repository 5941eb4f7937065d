/*
 * Passes the wait for drawing on to the X11 properties object, if there is one.
 */
#include "ServerRoundTrip.h"

#include "X11Desktop.h"

namespace tapspire {

ServerRoundTrip::ServerRoundTrip(X11Desktop* x11)
    : x11_(x11)
{
}

void ServerRoundTrip::waitUntilDrawn()
{
    if (x11_ != nullptr)
        x11_->properties().waitForServer();
}

} // namespace tapspire
