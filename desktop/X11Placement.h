#pragma once

#include "FramedWindows.h"

#include <QPointF>

#include <chrono>
#include <cstdint>
#include <optional>

class QObject;
class QWidget;

namespace tapspire {

class X11Properties;

// Where the window manager puts a new window centred by gravity: the server held while Qt maps
// the window with hints of its own, CenterGravity written into them, and, where the decisions ask
// for it, the frame checked once drawn (CentreWhenFramed).
class X11Placement final : public FramedWindows {
public:
    // `owner` outlives every call this posts to the event loop.
    X11Placement(const X11Properties& properties, QObject& owner);
    ~X11Placement() override;

    X11Placement(const X11Placement&) = delete;
    X11Placement& operator=(const X11Placement&) = delete;

    // Has the window manager centre the frame of `window`, which is about to be shown, on the
    // centre of the window's own geometry. Qt writes the size hints, with a gravity of its own, in
    // the same call that maps the window; the server is held from here until finishCentring(),
    // called right after that show(), has rewritten the gravity, so the manager reads the hints
    // only once they are right. Should the call be missed, the event loop finishes it.
    void centreFrameWhenMapped(QWidget& window);
    // Rewrites the gravity and releases the server, if `window` is being centred.
    void finishCentring(QWidget& window);
    // Checks `window`, about to be mapped, once its frame is drawn, for a frame centred on
    // `nativeCentre` (device pixels).
    void checkOnceFramed(QWidget& window, QPointF nativeCentre);

    // The window a map, an expose, a move or a change of its frame's size is about, if the xcb
    // event is one.
    std::optional<std::uint32_t> placementChangeWindow(const void* event) const;
    std::optional<QPointF> frameCentre(std::uint32_t window) const override;
    // By centre gravity, written again first.
    void requestCentredPosition(std::uint32_t window, QPointF nativeCentre) override;

private:
    // The window the server is held for, since when, and how many times control came back to an
    // event loop before its map.
    struct Hold {
        std::uint32_t window;
        std::chrono::steady_clock::time_point since;
        int turns = 0;
    };

    bool isHeldFor(std::uint32_t window) const;
    // Writes CenterGravity into the window's size hints; whether they had it already.
    bool setCentreGravity(std::uint32_t window) const;
    void rewriteGravityAndRelease(std::uint32_t window, bool beforeTheMap);
    void releaseSoon(std::uint32_t window);

    const X11Properties& properties_;
    QObject& owner_;
    std::optional<Hold> held_;
};

} // namespace tapspire
