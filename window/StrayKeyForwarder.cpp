/*
 * Redirects X11 key events to the game window when they are addressed to a native window that none
 * of the application's windows has. The filter rewrites the target inside the event and returns
 * false on each path, so Qt goes on to process the event, changed or not.
 */
#include "StrayKeyForwarder.h"

#include "Desktop.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>

namespace tapspire {

namespace {

constexpr std::uint8_t kSentEventBit = 0x80;

bool isKeyEvent(const xcb_generic_event_t& event)
{
    // The top bit marks an event that a client sent with SendEvent; with it masked off, 0x82
    // becomes 2, a key press.
    const auto type = static_cast<std::uint8_t>(event.response_type & ~kSentEventBit);
    return type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE;
}

// Whether one of the application's windows still has this native window.
bool isLiveWindow(xcb_window_t id)
{
    const auto windows = QGuiApplication::allWindows();
    for (const QWindow* window : windows) {
        // The handle is tested first because winId() would create a native window for a QWindow
        // that has none.
        if (window->handle() != nullptr && window->winId() == id)
            return true;
    }
    return false;
}

} // namespace

StrayKeyForwarder::StrayKeyForwarder(QWidget& window)
    : window_(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool StrayKeyForwarder::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if (!isKeyEvent(*event))
        return false;
    // Key releases share the press event's layout.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (isLiveWindow(key->event))
        return false;
    const QWindow* game = window_.windowHandle();
    // Without a native game window there is no id to redirect to, so the event passes unchanged.
    if (game == nullptr || game->handle() == nullptr)
        return false;
    qCDebug(lcDesktop, "key redirected from the closed window 0x%x to the game", key->event);
    key->event = static_cast<xcb_window_t>(game->winId());
    return false;
}

} // namespace tapspire
