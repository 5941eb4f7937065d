#pragma once

#include "FrameSizeRequest.h"
#include "X11Placement.h"
#include "X11Properties.h"

#include <QObject>

#include <memory>

namespace tapspire {

// The desktop layer's side of the application's X11 connection, and everything bound to it: the
// names and properties it reads and writes, the frame-size request, the placement of new windows.
// It is opened once, by the DesktopSession main() creates right after the application object,
// which owns it and hands it on; its state goes with the session, before the application and its
// connection go.
class X11Desktop final : public QObject {
    Q_OBJECT

public:
    // On the application's connection; nothing when the application does not run on X11.
    static std::unique_ptr<X11Desktop> open();

    X11Properties& properties() { return properties_; }
    const FrameSizeRequest& frameSize() const { return frameSize_; }
    X11Placement& placement() { return placement_; }

private:
    X11Desktop(xcb_connection_t* connection, std::uint32_t root);

    X11Properties properties_;
    FrameSizeRequest frameSize_;
    X11Placement placement_;
};

} // namespace tapspire
