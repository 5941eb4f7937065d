#pragma once

#include <QMargins>

#include <chrono>
#include <optional>

class QWidget;

namespace tapspire {

class X11Properties;

// Asks the window manager the size of the frame it will put around a window not shown yet.
class FrameSizeRequest {
public:
    explicit FrameSizeRequest(const X11Properties& properties);

    // The frame around `window` (left, top, right, bottom). A window not yet shown has none: the
    // manager is asked for the size it will give it, and the answer awaited up to `wait`, the
    // program going on meanwhile (NativeEventWait). Nothing when there is no manager or it does
    // not answer.
    std::optional<QMargins> frameExtents(QWidget& window, std::chrono::milliseconds wait) const;

private:
    const X11Properties& properties_;
};

} // namespace tapspire
