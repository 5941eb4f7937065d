/*
 * Builds the X11 side on the application's own connection, and gives null when there is none.
 */
#include "X11Desktop.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace tapspire {

// properties_ is declared first in the class, so it exists when the other two are built from it.
X11Desktop::X11Desktop(xcb_connection_t* connection, std::uint32_t root)
    : properties_(connection, root)
    , frameSize_(properties_)
    , placement_(properties_, *this)
{
}

std::unique_ptr<X11Desktop> X11Desktop::open()
{
    if (qGuiApp == nullptr)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screen.rem == 0)
        return nullptr;
    // std::make_unique could not reach the private constructor.
    return std::unique_ptr<X11Desktop>(new X11Desktop(connection, screen.data->root));
}

} // namespace tapspire
