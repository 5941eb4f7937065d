#pragma once

#include "X11Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QPoint>

#include <cstdint>
#include <unordered_map>

class QWidget;

namespace tapspire {

// mutter 48 places a new window by its gravity when the client that draws its frames maps the
// frame, with the frame's size as that client has told it by then. With the processor busy, that
// client at times mapped the frame before telling its size, and Qt had by then written its own
// gravity back into the window's hints: the window was placed by its inside, and its frame sat half
// a title bar high. Once the manager tells the window's frame, the centred position is asked for
// again, with the centre gravity written again just before; where the frame is already centred,
// nothing moves.
class CentreWhenFramed final : public QAbstractNativeEventFilter {
public:
    // Asks again for `nativeTopLeft` (the inside's top left, in device pixels, as first asked for)
    // once the manager has framed `window`, which is about to be mapped.
    static void watch(const X11Desktop& x11, QWidget& window, QPoint nativeTopLeft);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    explicit CentreWhenFramed(X11Desktop x11);

    X11Desktop x11_;
    std::unordered_map<std::uint32_t, QPoint> waiting_;
};

} // namespace tapspire
