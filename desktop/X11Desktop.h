#pragma once

#include "FrameSizeRequest.h"
#include "X11Placement.h"
#include "X11Properties.h"

#include <QObject>

namespace tapspire {

// The desktop layer's side of the application's X11 connection, and everything bound to it: the
// names and properties it reads and writes, the frame-size request, the placement of new windows.
// It is opened once for the application object, which owns it from then on: main() opens it
// right after creating the application, and the classes carrying out the desktop's decisions find
// it there. Its state goes with the application and its connection, never outliving them.
class X11Desktop final : public QObject {
    Q_OBJECT

public:
    // The application's, opened on the first call; nothing when the application does not run on X11.
    static X11Desktop* current();

    X11Properties& properties() { return properties_; }
    const FrameSizeRequest& frameSize() const { return frameSize_; }
    X11Placement& placement() { return placement_; }

private:
    X11Desktop(xcb_connection_t* connection, std::uint32_t root, QObject& application);

    X11Properties properties_;
    FrameSizeRequest frameSize_;
    X11Placement placement_;
};

} // namespace tapspire
