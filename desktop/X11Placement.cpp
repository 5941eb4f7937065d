#include "X11Placement.h"

#include "CentreWhenFramed.h"
#include "DesktopLog.h"
#include "X11Properties.h"
#include "XcbReply.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace tapspire {

namespace {

// WM_NORMAL_HINTS: 18 32-bit fields, the flags first and the window gravity last.
constexpr std::uint32_t kSizeHintsFields = 18;
constexpr std::uint32_t kSizeHintsGravityFlag = 1U << 9;
constexpr std::size_t kSizeHintsGravityField = 17;

// How long the server is held at most for a window to be mapped, should an event loop run before
// the map; then it is let go whatever happened. Qt maps a window within a millisecond or two of
// the show() that follows, and every other client, the window manager included, waits meanwhile.
constexpr std::chrono::milliseconds kLongestHold{50};

// Runs a function as soon as control is back in an event loop, before the events posted earlier;
// never once `owner` is gone.
class SoonestCall final : public QObject {
public:
    static void post(QObject& owner, std::function<void()> call)
    {
        QCoreApplication::postEvent(new SoonestCall(owner, std::move(call)), new QEvent(QEvent::User),
                                    Qt::HighEventPriority);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (owner_)
            call_();
        deleteLater();
        return true;
    }

private:
    SoonestCall(QObject& owner, std::function<void()> call)
        : owner_(&owner)
        , call_(std::move(call))
    {
    }

    QPointer<QObject> owner_;
    std::function<void()> call_;
};

} // namespace

X11Placement::X11Placement(const X11Properties& properties, QObject& owner)
    : properties_(properties)
    , owner_(owner)
{
}

X11Placement::~X11Placement()
{
    if (held_) {
        xcb_ungrab_server(properties_.connection());
        xcb_flush(properties_.connection());
    }
}

bool X11Placement::isHeldFor(std::uint32_t window) const
{
    return held_ && held_->window == window;
}

void X11Placement::releaseSoon(std::uint32_t window)
{
    SoonestCall::post(owner_, [this, window] {
        if (isHeldFor(window))
            rewriteGravityAndRelease(window, true);
    });
}

void X11Placement::centreFrameWhenMapped(QWidget& window)
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (held_)
        rewriteGravityAndRelease(held_->window, false);
    xcb_grab_server(properties_.connection());
    // Written now too, so that Qt's own hints, written as it maps the window, tell that it has.
    setCentreGravity(id);
    xcb_flush(properties_.connection());
    held_ = Hold{id, std::chrono::steady_clock::now()};
    // The server is held no longer than needed: held while the program went on with its start-up,
    // a freshly started mutter 48 never framed the window. finishCentring(), right after show(),
    // lets it go; should that call be missed, control back in an event loop does.
    releaseSoon(id);
}

void X11Placement::finishCentring(QWidget& window)
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Qt has written its hints as it mapped the window.
    if (isHeldFor(id))
        rewriteGravityAndRelease(id, false);
}

void X11Placement::checkOnceFramed(QWidget& window, QPointF nativeCentre)
{
    CentreWhenFramed::watch(*this, window, nativeCentre);
}

bool X11Placement::setCentreGravity(std::uint32_t window) const
{
    const xcb_atom_t hintsAtom = XCB_ATOM_WM_NORMAL_HINTS;
    std::vector<std::uint32_t> hints = properties_.cardinals(window, hintsAtom, XCB_ATOM_WM_SIZE_HINTS);
    if (hints.size() < kSizeHintsFields) {
        qCDebug(lcDesktop, "placement: the window has no size hints to centre it by");
        return false;
    }
    const bool wasCentred = (hints[0] & kSizeHintsGravityFlag) != 0 && hints[kSizeHintsGravityField] == XCB_GRAVITY_CENTER;
    hints[0] |= kSizeHintsGravityFlag;
    hints[kSizeHintsGravityField] = XCB_GRAVITY_CENTER;
    xcb_change_property(properties_.connection(), XCB_PROP_MODE_REPLACE, window, hintsAtom, XCB_ATOM_WM_SIZE_HINTS,
                        kItemBits, static_cast<std::uint32_t>(hints.size()), hints.data());
    return wasCentred;
}

void X11Placement::rewriteGravityAndRelease(std::uint32_t window, bool beforeTheMap)
{
    const auto heldFor =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - held_->since);
    // An event loop can run before the window is mapped (a nested one, while something waits for
    // an answer); Qt has not written its hints then, and the gravity is still the one written here.
    // Every other client waits while the server is held, the window manager included, so the wait
    // for the map is bounded.
    if (setCentreGravity(window) && beforeTheMap) {
        if (heldFor < kLongestHold) {
            ++held_->turns;
            releaseSoon(window);
            return;
        }
        qCDebug(lcDesktop, "placement: window 0x%x not mapped %lld ms after the server was held for it; let go",
                window, static_cast<long long>(heldFor.count()));
    } else if (held_->turns > 0) {
        qCDebug(lcDesktop, "placement: server held %lld ms for window 0x%x, %d event-loop turns before its map",
                static_cast<long long>(heldFor.count()), window, held_->turns);
    }
    held_.reset();
    xcb_ungrab_server(properties_.connection());
    xcb_flush(properties_.connection());
}

std::optional<std::uint32_t> X11Placement::placementChangeWindow(const void* event) const
{
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    switch (generic->response_type & ~kSentEventBit) {
    case XCB_MAP_NOTIFY:
        return static_cast<const xcb_map_notify_event_t*>(event)->window;
    // A window mapped inside a frame not yet mapped becomes viewable only with the frame.
    case XCB_EXPOSE:
        return static_cast<const xcb_expose_event_t*>(event)->window;
    case XCB_CONFIGURE_NOTIFY:
        return static_cast<const xcb_configure_notify_event_t*>(event)->window;
    case XCB_PROPERTY_NOTIFY: {
        const auto* change = static_cast<const xcb_property_notify_event_t*>(event);
        if (change->atom == properties_.atom("_NET_FRAME_EXTENTS"))
            return change->window;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QPointF> X11Placement::frameCentre(std::uint32_t window) const
{
    xcb_connection_t* connection = properties_.connection();
    // All asked for before any answer is read: one round trip for the four.
    const auto attributesCookie = xcb_get_window_attributes(connection, window);
    const auto geometryCookie = xcb_get_geometry(connection, window);
    const auto positionCookie = xcb_translate_coordinates(connection, window, properties_.root(), 0, 0);
    const auto extentsCookie =
        xcb_get_property(connection, 0, window, properties_.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
    const auto attributes = owned(xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
    const auto geometry = owned(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    const auto position = owned(xcb_translate_coordinates_reply(connection, positionCookie, nullptr));
    const auto extents = owned(xcb_get_property_reply(connection, extentsCookie, nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry || !position || !extents
        || extents->type != XCB_ATOM_CARDINAL || extents->format != kItemBits
        || xcb_get_property_value_length(extents.get()) != 4 * sizeof(std::uint32_t))
        return std::nullopt;
    const auto* edges = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
    const double left = edges[0];
    const double right = edges[1];
    const double top = edges[2];
    const double bottom = edges[3];
    if (left + right + top + bottom == 0)
        return std::nullopt;
    return QPointF(position->dst_x - left + (geometry->width + left + right) / 2.0,
                   position->dst_y - top + (geometry->height + top + bottom) / 2.0);
}

void X11Placement::requestCentredPosition(std::uint32_t window, QPointF nativeCentre)
{
    xcb_connection_t* connection = properties_.connection();
    const auto geometry = owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return;
    // Qt writes its own gravity into the hints whenever it writes them; the manager reads the
    // hints' change before the request behind it.
    setCentreGravity(window);
    const auto x = static_cast<std::int32_t>(std::lround(nativeCentre.x() - geometry->width / 2.0));
    const auto y = static_cast<std::int32_t>(std::lround(nativeCentre.y() - geometry->height / 2.0));
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection);
}

} // namespace tapspire
