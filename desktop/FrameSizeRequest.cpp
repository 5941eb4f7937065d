/*
 * Reads a window's frame size from its _NET_FRAME_EXTENTS property, asking the window manager to
 * set it if it is not there yet. The request carries no reply of its own, so the property is read,
 * requested, awaited through NativeEventWait and read again.
 */
#include "FrameSizeRequest.h"

#include "DesktopLog.h"
#include "NativeEventWait.h"
#include "X11Properties.h"
#include "XcbReply.h"

#include <QWidget>

#include <xcb/xcb.h>

#include <vector>

namespace tapspire {

namespace {

constexpr std::size_t kFrameEdges = 4;

} // namespace

FrameSizeRequest::FrameSizeRequest(const X11Properties& properties)
    : properties_(properties)
{
}

std::optional<QMargins> FrameSizeRequest::frameExtents(QWidget& window, std::chrono::milliseconds wait) const
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t extents = properties_.atom("_NET_FRAME_EXTENTS");
    const auto read = [&]() -> std::optional<QMargins> {
        const std::vector<std::uint32_t> edges = properties_.cardinals(id, extents, XCB_ATOM_CARDINAL);
        if (edges.size() != kFrameEdges)
            return std::nullopt;
        // The property lists left, right, top, bottom, while QMargins takes left, top, right,
        // bottom. Edges of 1, 2, 37, 4 become QMargins(1, 37, 2, 4).
        return QMargins(static_cast<int>(edges[0]), static_cast<int>(edges[2]), static_cast<int>(edges[1]),
                        static_cast<int>(edges[3]));
    };
    if (auto known = read())
        return known;
    const xcb_atom_t request = properties_.atom("_NET_REQUEST_FRAME_EXTENTS");
    // A manager that does not list the request would leave the caller waiting the full time for
    // nothing.
    if (!properties_.managerSupports(request))
        return std::nullopt;

    // The manager answers by setting the window's _NET_FRAME_EXTENTS, which the server reports to
    // Qt's connection as a property change of the window (Qt watches its windows' properties).
    properties_.sendToManager(id, request, {0, 0, 0, 0, 0});
    NativeEventWait::until(
        [id, extents](const void* event) {
            const auto* generic = static_cast<const xcb_generic_event_t*>(event);
            // The top bit marks an event sent by another client, so it is masked off before the
            // type is compared.
            if ((generic->response_type & ~kSentEventBit) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* change = static_cast<const xcb_property_notify_event_t*>(event);
            return change->window == id && change->atom == extents;
        },
        wait);
    // Read whatever the wait returned, so the property itself decides and not the event.
    if (auto answered = read())
        return answered;
    qCDebug(lcDesktop, "placement: the window manager gave no frame size within %lld ms; the window is centred "
            "without its frame", static_cast<long long>(wait.count()));
    return std::nullopt;
}

} // namespace tapspire
