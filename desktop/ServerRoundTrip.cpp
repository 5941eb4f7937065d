#include "ServerRoundTrip.h"

#include "Desktop.h"

namespace tapspire {

void ServerRoundTrip::waitUntilDrawn()
{
    if (!looked_) {
        looked_ = true;
        x11_ = Desktop::current().x11();
    }
    if (x11_)
        x11_->waitForServer();
}

} // namespace tapspire
