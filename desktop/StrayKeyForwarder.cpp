#include "StrayKeyForwarder.h"

#include "DesktopLog.h"
#include "KeyReaddressing.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdint>

namespace tapspire {

namespace {

// Whether one of the application's windows still has this native window.
bool isLiveWindow(std::uint32_t id)
{
    const auto windows = QGuiApplication::allWindows();
    for (const QWindow* window : windows) {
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
    return false;
}

} // namespace tapspire
