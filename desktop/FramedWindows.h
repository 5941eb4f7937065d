#pragma once

#include <QPointF>

#include <cstdint>
#include <optional>

namespace tapspire {

// What the check of a window centred by its gravity reads of the display, and the one thing it
// asks of the window manager.
class FramedWindows {
public:
    virtual ~FramedWindows() = default;

    // The centre of a mapped window's frame on the screen (device pixels), once the manager has
    // told the frame's size; nothing before.
    virtual std::optional<QPointF> frameCentre(std::uint32_t window) const = 0;
    // Asks the manager again for a window's frame centred on `nativeCentre` (device pixels).
    virtual void requestCentredPosition(std::uint32_t window, QPointF nativeCentre) = 0;
};

} // namespace tapspire
