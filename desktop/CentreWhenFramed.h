#pragma once

#include "X11Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QPointF>

#include <cstdint>
#include <optional>
#include <unordered_map>

class QWidget;

namespace tapspire {

// mutter 48 places a new window by its gravity when the client that draws its frames maps the
// frame, with the frame's size as that client has told it by then. With the processor busy, the
// window was at times placed by its inside alone, its frame half a title bar high: the frame's
// size was not told yet, or Qt had written its own gravity back into the window's hints. So once
// the window is mapped and its frame known, where the frame landed is checked, and if it is off
// the centre asked for, that centre is asked for again, with the centre gravity written again
// just before. The check ends with the first frame found centred, before the player can move it.
class CentreWhenFramed final : public QAbstractNativeEventFilter {
public:
    // Watches `window`, about to be mapped, until its frame is found centred on `nativeCentre`
    // (device pixels).
    static void watch(const X11Desktop& x11, QWidget& window, QPointF nativeCentre);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Watched {
        QPointF centre;
        int asked = 0;
        // Where the frame was when the centre was last asked for: mutter moves the window only
        // once the frame is drawn, and until then reports it where it was.
        std::optional<QPointF> askedWhenAt;
    };

    explicit CentreWhenFramed(X11Desktop x11);

    X11Desktop x11_;
    std::unordered_map<std::uint32_t, Watched> watched_;
};

} // namespace tapspire
