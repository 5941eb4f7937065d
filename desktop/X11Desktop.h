#pragma once

#include "FramedWindows.h"

#include <QByteArray>
#include <QMargins>
#include <QPointF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;
struct xcb_connection_t;

namespace tapspire {

// The few things the window asks of an X11 window manager directly, over Qt's own connection.
class X11Desktop final : public FramedWindows {
public:
    // The desktop the application runs on, or nothing when it is not an X11 one.
    static std::optional<X11Desktop> current();

    struct WindowManager {
        // What it calls itself (_NET_WM_NAME on its check window); empty when no EWMH window
        // manager runs.
        QString name;
        // The version it publishes on the same window, where it does (mutter's _MUTTER_VERSION).
        QString version;
        // Whether it tells the size of a window's frame before the window is mapped.
        bool answersFrameRequests = false;
    };
    // The window manager running now.
    WindowManager windowManager() const;

    // The frame the window manager puts around `window` (left, top, right, bottom). A window not
    // yet shown has none: the manager is asked for the size it will give it, and the answer is
    // awaited up to `wait`. Nothing when there is no manager or it does not answer.
    std::optional<QMargins> frameExtents(QWidget& window, std::chrono::milliseconds wait) const;

    // Adds a state to a window that has not been shown yet, when the window manager knows it.
    void addInitialState(QWidget& window, const char* state) const;

    // Returns once the X server has carried out everything the application has sent it, such as
    // drawing the last frame.
    void waitForServer() const;

    // Replaces the window type of a window that has not been shown yet.
    void setInitialType(QWidget& window, const char* type) const;

    // Sets or clears a state of a window that may be on screen: asked of the window manager, and
    // written directly where none runs to take the request.
    void setState(QWidget& window, const char* state, bool on) const;

    // Has the window manager centre the frame of `window`, which is about to be shown, on the
    // centre of the window's own geometry. Qt writes the size hints, with a gravity of its own, in
    // the same call that maps the window; the server is held from here until finishCentring(),
    // called right after that show(), has rewritten the gravity, so the manager reads the hints
    // only once they are right. Should the call be missed, the event loop finishes it.
    void centreFrameWhenMapped(QWidget& window) const;
    // Rewrites the gravity and releases the server, if `window` is being centred.
    void finishCentring(QWidget& window) const;

    // Whether a native event tells that a window manager started, stopped or was replaced.
    bool isWindowManagerChange(const void* event) const;

    // The window a map, an expose, a move or a change of its frame's size is about, if the xcb
    // event is one.
    std::optional<std::uint32_t> placementChangeWindow(const void* event) const;
    std::optional<QPointF> frameCentre(std::uint32_t window) const override;
    // By centre gravity, written again first.
    void requestCentredPosition(std::uint32_t window, QPointF nativeCentre) override;

    // Names the launch that started the program on a window not shown yet (_NET_STARTUP_ID).
    void setStartupId(QWidget& window, const QByteArray& id) const;
    // Sends a message of the startup-notification protocol to whoever watches launches.
    void sendStartupMessage(const QByteArray& message) const;

    // Asks the X server to report changes of the root window's properties to the application.
    void watchRootProperties() const;

    // The window a key press or release event is addressed to; none for any other event.
    static std::optional<std::uint32_t> keyEventWindow(const void* event);
    // Addresses a key press or release event to another window.
    static void readdressKeyEvent(void* event, std::uint32_t window);

private:
    X11Desktop(xcb_connection_t* connection, std::uint32_t root);

    std::uint32_t atom(const char* name) const;
    std::vector<std::uint32_t> cardinals(std::uint32_t window, std::uint32_t property, std::uint32_t type) const;
    bool isManaged() const;
    bool managerSupports(std::uint32_t atom) const;
    // Writes one atom as the value of an atom-list property (replacing it or appending to it).
    void changeAtomProperty(QWidget& window, const char* property, const char* value, std::uint8_t mode) const;
    void removeAtomFromProperty(QWidget& window, const char* property, const char* value) const;
    // Writes CenterGravity into the window's size hints; whether they had it already.
    bool setCentreGravity(std::uint32_t window) const;
    void rewriteGravityAndRelease(std::uint32_t window, bool beforeTheMap) const;

    xcb_connection_t* connection_;
    std::uint32_t root_;
};

} // namespace tapspire
