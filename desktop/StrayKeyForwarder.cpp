/*
 * Readdresses key events meant for a native window the application no longer has, so that they
 * reach Qt as the game window's. The filter edits the event in place and returns false, which lets
 * Qt go on to process it under the new address. The server times of redirected presses go into a
 * short queue that handedBack() searches. Apart from that, takeKeyboardFromNobody() asks the
 * server for the focus and claims it only when no window has it.
 */
#include "StrayKeyForwarder.h"

#include "DesktopLog.h"
#include "KeyReaddressing.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>

namespace tapspire {

namespace {

// More presses than a fast typist gets in while a menu closes.
constexpr std::size_t kHandedBackKept = 32;

// Whether one of the application's windows still has this native window.
bool isLiveWindow(std::uint32_t id)
{
    const auto windows = QGuiApplication::allWindows();
    for (const QWindow* window : windows) {
        // winId() creates a native window where there is none, so the handle is checked first.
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
    const std::optional<std::uint32_t> addressee = KeyReaddressing::keyEventWindow(message);
    if (!addressee || isLiveWindow(*addressee))
        return false;
    const QWindow* game = window_.windowHandle();
    if (game == nullptr || game->handle() == nullptr)
        return false;
    qCDebug(lcDesktop, "key redirected from the closed window 0x%x to the game", *addressee);
    KeyReaddressing::readdressKeyEvent(message, static_cast<std::uint32_t>(game->winId()));
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // The mask drops the bit that marks an event sent by another client: 0x82 counts as a press
    // just as 2 does.
    if ((key->response_type & 0x7f) == XCB_KEY_PRESS) {
        handedBack_.push_back(key->time);
        if (handedBack_.size() > kHandedBackKept)
            handedBack_.pop_front();
    }
    return false;
}

bool StrayKeyForwarder::takeKeyboardFromNobody() const
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    const QWindow* game = window_.windowHandle();
    if (x11 == nullptr || game == nullptr || game->handle() == nullptr)
        return false;
    xcb_connection_t* connection = x11->connection();
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    // A failed reply counts as focus held somewhere, and the keyboard is left alone.
    const bool nobody = focus != nullptr && focus->focus == XCB_NONE;
    std::free(focus);
    if (!nobody)
        return false;
    // With XCB_CURRENT_TIME the server uses its own clock, so the request is not dropped as
    // outdated.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(game->winId()),
                        XCB_CURRENT_TIME);
    // Without the flush the request could sit in xcb's output buffer.
    xcb_flush(connection);
    return true;
}

bool StrayKeyForwarder::handedBack(quint64 timestamp) const
{
    return timestamp != 0 && std::find(handedBack_.begin(), handedBack_.end(), timestamp) != handedBack_.end();
}

} // namespace tapspire
