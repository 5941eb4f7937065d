#include "X11Desktop.h"

#include "DesktopLog.h"
#include "NativeEventWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace tapspire {

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// _NET_FRAME_EXTENTS and _NET_WM_STATE hold 32-bit items.
constexpr std::uint8_t kItemBits = 32;
constexpr std::uint32_t kMaxItems = 64;
constexpr std::uint32_t kMaxSupported = 4096;
constexpr int kFrameEdges = 4;
// Set in the type of an event that a client sent rather than the server.
constexpr std::uint8_t kSentEventBit = 0x80;

// WM_NORMAL_HINTS: 18 32-bit fields, the flags first and the window gravity last.
constexpr std::uint32_t kSizeHintsFields = 18;
constexpr std::uint32_t kSizeHintsGravityFlag = 1U << 9;
constexpr std::size_t kSizeHintsGravityField = 17;

// How long the server is held at most for a window to be mapped, should an event loop run before
// the map; then it is let go whatever happened. Qt maps a window within a millisecond or two of
// the show() that follows, and every other client, the window manager included, waits meanwhile.
constexpr std::chrono::milliseconds kLongestHold{50};

// _NET_WM_STATE client message actions.
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;

// Whether an atom-list property, as read, holds `wanted`.
bool holdsAtom(const xcb_get_property_reply_t* reply, xcb_atom_t wanted)
{
    if (reply == nullptr || reply->format != kItemBits)
        return false;
    const auto* atoms = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const auto count = xcb_get_property_value_length(reply) / sizeof(std::uint32_t);
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

// Every atom the window asks for, interned together the first time any is needed.
constexpr std::array kKnownAtoms{
    "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WM_NAME", "UTF8_STRING", "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS", "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_TOOLBAR", "_MUTTER_VERSION",
};

// Runs a function as soon as control is back in an event loop, before the events posted earlier.
class SoonestCall final : public QObject {
public:
    static void post(std::function<void()> call)
    {
        QCoreApplication::postEvent(new SoonestCall(std::move(call)), new QEvent(QEvent::User), Qt::HighEventPriority);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        call_();
        deleteLater();
        return true;
    }

private:
    explicit SoonestCall(std::function<void()> call)
        : call_(std::move(call))
    {
    }

    std::function<void()> call_;
};

} // namespace

std::optional<X11Desktop> X11Desktop::current()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (screen.rem == 0)
        return std::nullopt;
    return X11Desktop(connection, screen.data->root);
}

X11Desktop::X11Desktop(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection)
    , root_(root)
{
}

void X11Desktop::waitForServer() const
{
    // Any request with a reply is answered only after every request sent before it.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::uint32_t X11Desktop::atom(const char* name) const
{
    // An atom keeps its number for as long as the server runs, so each is asked for once; the
    // ones the window needs are asked for together, in one round trip rather than one each.
    static xcb_connection_t* cachedFor = nullptr;
    static std::unordered_map<std::string, xcb_atom_t> cache;
    const auto intern = [this](const std::vector<const char*>& names) {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        cookies.reserve(names.size());
        for (const char* each : names)
            cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(each)), each));
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto reply = owned(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
            if (reply && reply->atom != XCB_ATOM_NONE)
                cache[names[i]] = reply->atom;
        }
    };
    if (cachedFor != connection_) {
        cachedFor = connection_;
        cache.clear();
        intern({kKnownAtoms.begin(), kKnownAtoms.end()});
    }
    auto known = cache.find(name);
    if (known == cache.end()) {
        intern({name});
        known = cache.find(name);
    }
    return known != cache.end() ? known->second : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<std::uint32_t> X11Desktop::cardinals(std::uint32_t window, std::uint32_t property,
                                                 std::uint32_t type) const
{
    const auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, kMaxItems);
    const auto reply = owned(xcb_get_property_reply(connection_, cookie, nullptr));
    if (!reply || reply->type != type || reply->format != kItemBits)
        return {};
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {items, items + xcb_get_property_value_length(reply.get()) / sizeof(std::uint32_t)};
}

bool X11Desktop::isManaged() const
{
    return !cardinals(root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty();
}

X11Desktop::WindowManager X11Desktop::windowManager() const
{
    const std::vector<std::uint32_t> check = cardinals(root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.empty())
        return {};
    // All asked for before any answer is read: one round trip for the three.
    const auto nameCookie = xcb_get_property(connection_, 0, check.front(), atom("_NET_WM_NAME"),
                                             atom("UTF8_STRING"), 0, kMaxItems);
    const auto versionCookie = xcb_get_property(connection_, 0, check.front(), atom("_MUTTER_VERSION"),
                                                atom("UTF8_STRING"), 0, kMaxItems);
    const auto supportedCookie =
        xcb_get_property(connection_, 0, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, kMaxSupported);
    const auto name = owned(xcb_get_property_reply(connection_, nameCookie, nullptr));
    const auto version = owned(xcb_get_property_reply(connection_, versionCookie, nullptr));
    const auto supported = owned(xcb_get_property_reply(connection_, supportedCookie, nullptr));
    const auto text = [](const xcb_get_property_reply_t* reply) {
        if (reply == nullptr || reply->format != 8)
            return QString();
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
    };
    WindowManager manager;
    manager.name = text(name.get());
    manager.version = text(version.get());
    manager.answersFrameRequests = holdsAtom(supported.get(), atom("_NET_REQUEST_FRAME_EXTENTS"));
    return manager;
}

bool X11Desktop::managerSupports(std::uint32_t wanted) const
{
    if (!isManaged())
        return false;
    const auto cookie =
        xcb_get_property(connection_, 0, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, kMaxSupported);
    const auto reply = owned(xcb_get_property_reply(connection_, cookie, nullptr));
    return holdsAtom(reply.get(), wanted);
}

std::optional<QMargins> X11Desktop::frameExtents(QWidget& window, std::chrono::milliseconds wait) const
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const auto read = [&]() -> std::optional<QMargins> {
        const std::vector<std::uint32_t> edges = cardinals(id, extents, XCB_ATOM_CARDINAL);
        if (edges.size() != kFrameEdges)
            return std::nullopt;
        return QMargins(static_cast<int>(edges[0]), static_cast<int>(edges[2]), static_cast<int>(edges[1]),
                        static_cast<int>(edges[3]));
    };
    if (auto known = read())
        return known;
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    if (!managerSupports(request))
        return std::nullopt;

    // The manager answers by setting the window's _NET_FRAME_EXTENTS, which the server reports to
    // Qt's connection as a property change of the window (Qt watches its windows' properties).
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = kItemBits;
    message.window = id;
    message.type = request;
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    const bool answered = NativeEventWait::until(
        [id, extents](const void* event) {
            const auto* generic = static_cast<const xcb_generic_event_t*>(event);
            if ((generic->response_type & ~kSentEventBit) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* change = static_cast<const xcb_property_notify_event_t*>(event);
            return change->window == id && change->atom == extents;
        },
        wait);
    if (answered) {
        if (auto known = read())
            return known;
    }
    if (auto late = read())
        return late;
    qCDebug(lcDesktop, "placement: the window manager gave no frame size within %lld ms; the window is centred "
            "without its frame", static_cast<long long>(wait.count()));
    return std::nullopt;
}

void X11Desktop::addInitialState(QWidget& window, const char* state) const
{
    // Before the first map the client owns _NET_WM_STATE; Qt adds its own states to it on show.
    changeAtomProperty(window, "_NET_WM_STATE", state, XCB_PROP_MODE_APPEND);
}

void X11Desktop::setInitialType(QWidget& window, const char* type) const
{
    // Qt writes the type when it creates the native window and leaves it alone when it maps it.
    changeAtomProperty(window, "_NET_WM_WINDOW_TYPE", type, XCB_PROP_MODE_REPLACE);
}

void X11Desktop::changeAtomProperty(QWidget& window, const char* property, const char* value,
                                    std::uint8_t mode) const
{
    const xcb_atom_t propertyAtom = atom(property);
    const xcb_atom_t valueAtom = atom(value);
    if (propertyAtom == XCB_ATOM_NONE || valueAtom == XCB_ATOM_NONE)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_change_property(connection_, mode, id, propertyAtom, XCB_ATOM_ATOM, kItemBits, 1, &valueAtom);
    xcb_flush(connection_);
}

void X11Desktop::removeAtomFromProperty(QWidget& window, const char* property, const char* value) const
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t propertyAtom = atom(property);
    const xcb_atom_t valueAtom = atom(value);
    std::vector<std::uint32_t> atoms = cardinals(id, propertyAtom, XCB_ATOM_ATOM);
    const auto kept = std::remove(atoms.begin(), atoms.end(), valueAtom);
    if (kept == atoms.end())
        return;
    atoms.erase(kept, atoms.end());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, propertyAtom, XCB_ATOM_ATOM, kItemBits,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    xcb_flush(connection_);
}

void X11Desktop::setState(QWidget& window, const char* state, bool on) const
{
    const QWindow* handle = window.windowHandle();
    const bool shown = handle != nullptr && handle->isVisible();
    const bool managed = isManaged();
    // Before the first map, and with nobody to take a request, the property is the client's own.
    if (!shown || !managed) {
        removeAtomFromProperty(window, "_NET_WM_STATE", state);
        if (on)
            addInitialState(window, state);
        if (!shown)
            return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = kItemBits;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = on ? kStateAdd : kStateRemove;
    message.data.data32[1] = atom(state);
    message.data.data32[3] = kSourceApplication;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

namespace {

// The window the server is held for, if any, since when, and how many times control came back to
// an event loop before its map.
struct Hold {
    xcb_window_t window;
    std::chrono::steady_clock::time_point since;
    int turns = 0;
};

std::optional<Hold>& held()
{
    static std::optional<Hold> hold;
    return hold;
}

bool isHeldFor(xcb_window_t window)
{
    return held() && held()->window == window;
}

} // namespace

void X11Desktop::centreFrameWhenMapped(QWidget& window) const
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (held())
        rewriteGravityAndRelease(held()->window, false);
    xcb_grab_server(connection_);
    // Written now too, so that Qt's own hints, written as it maps the window, tell that it has.
    setCentreGravity(id);
    xcb_flush(connection_);
    held() = Hold{id, std::chrono::steady_clock::now()};
    // The server is held no longer than needed: held while the program went on with its start-up,
    // a freshly started mutter 48 never framed the window. finishCentring(), right after show(),
    // lets it go; should that call be missed, control back in an event loop does.
    const X11Desktop desktop = *this;
    SoonestCall::post([desktop, id] {
        if (isHeldFor(id))
            desktop.rewriteGravityAndRelease(id, true);
    });
}

void X11Desktop::finishCentring(QWidget& window) const
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Qt has written its hints as it mapped the window.
    if (isHeldFor(id))
        rewriteGravityAndRelease(id, false);
}

bool X11Desktop::setCentreGravity(std::uint32_t window) const
{
    const xcb_atom_t hintsAtom = XCB_ATOM_WM_NORMAL_HINTS;
    std::vector<std::uint32_t> hints = cardinals(window, hintsAtom, XCB_ATOM_WM_SIZE_HINTS);
    if (hints.size() < kSizeHintsFields) {
        qCDebug(lcDesktop, "placement: the window has no size hints to centre it by");
        return false;
    }
    const bool wasCentred = (hints[0] & kSizeHintsGravityFlag) != 0 && hints[kSizeHintsGravityField] == XCB_GRAVITY_CENTER;
    hints[0] |= kSizeHintsGravityFlag;
    hints[kSizeHintsGravityField] = XCB_GRAVITY_CENTER;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, hintsAtom, XCB_ATOM_WM_SIZE_HINTS, kItemBits,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    return wasCentred;
}

void X11Desktop::rewriteGravityAndRelease(std::uint32_t window, bool beforeTheMap) const
{
    Hold& hold = *held();
    const auto heldFor = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - hold.since);
    // An event loop can run before the window is mapped (a nested one, while something waits for
    // an answer); Qt has not written its hints then, and the gravity is still the one written here.
    // Every other client waits while the server is held, the window manager included, so the wait
    // for the map is bounded.
    if (setCentreGravity(window) && beforeTheMap) {
        if (heldFor < kLongestHold) {
            ++hold.turns;
            const X11Desktop desktop = *this;
            SoonestCall::post([desktop, window] {
                if (isHeldFor(window))
                    desktop.rewriteGravityAndRelease(window, true);
            });
            return;
        }
        qCDebug(lcDesktop, "placement: window 0x%x not mapped %lld ms after the server was held for it; let go",
                window, static_cast<long long>(heldFor.count()));
    } else if (hold.turns > 0) {
        qCDebug(lcDesktop, "placement: server held %lld ms for window 0x%x, %d event-loop turns before its map",
                static_cast<long long>(heldFor.count()), window, hold.turns);
    }
    held().reset();
    xcb_ungrab_server(connection_);
    xcb_flush(connection_);
}

bool X11Desktop::isWindowManagerChange(const void* event) const
{
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    if ((generic->response_type & ~kSentEventBit) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(event);
    return change->window == root_ && change->atom == atom("_NET_SUPPORTING_WM_CHECK");
}

std::optional<std::uint32_t> X11Desktop::placementChangeWindow(const void* event) const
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
        if (change->atom == atom("_NET_FRAME_EXTENTS"))
            return change->window;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QPointF> X11Desktop::frameCentre(std::uint32_t window) const
{
    // All asked for before any answer is read: one round trip for the four.
    const auto attributesCookie = xcb_get_window_attributes(connection_, window);
    const auto geometryCookie = xcb_get_geometry(connection_, window);
    const auto positionCookie = xcb_translate_coordinates(connection_, window, root_, 0, 0);
    const auto extentsCookie =
        xcb_get_property(connection_, 0, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
    const auto attributes = owned(xcb_get_window_attributes_reply(connection_, attributesCookie, nullptr));
    const auto geometry = owned(xcb_get_geometry_reply(connection_, geometryCookie, nullptr));
    const auto position = owned(xcb_translate_coordinates_reply(connection_, positionCookie, nullptr));
    const auto extents = owned(xcb_get_property_reply(connection_, extentsCookie, nullptr));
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

void X11Desktop::requestCentredPosition(std::uint32_t window, QPointF nativeCentre)
{
    const auto geometry = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry)
        return;
    // Qt writes its own gravity into the hints whenever it writes them; the manager reads the
    // hints' change before the request behind it.
    setCentreGravity(window);
    const auto x = static_cast<std::int32_t>(std::lround(nativeCentre.x() - geometry->width / 2.0));
    const auto y = static_cast<std::int32_t>(std::lround(nativeCentre.y() - geometry->height / 2.0));
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection_);
}

std::optional<std::uint32_t> X11Desktop::keyEventWindow(const void* event)
{
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    const auto type = static_cast<std::uint8_t>(generic->response_type & ~kSentEventBit);
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return std::nullopt;
    // Key releases share the press event's layout.
    return static_cast<const xcb_key_press_event_t*>(event)->event;
}

void X11Desktop::readdressKeyEvent(void* event, std::uint32_t window)
{
    static_cast<xcb_key_press_event_t*>(event)->event = window;
}

void X11Desktop::setStartupId(QWidget& window, const QByteArray& id) const
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        atom("_NET_STARTUP_ID"), atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(id.size()),
                        id.constData());
    xcb_flush(connection_);
}

void X11Desktop::sendStartupMessage(const QByteArray& message) const
{
    // The text, its closing NUL included, goes in pieces of 20 bytes: the first piece as
    // _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO.
    constexpr int kPiece = 20;
    const QByteArray text = message + '\0';
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = root_;
    event.type = atom("_NET_STARTUP_INFO_BEGIN");
    for (qsizetype sent = 0; sent < text.size(); sent += kPiece) {
        if (sent > 0)
            event.type = atom("_NET_STARTUP_INFO");
        std::memset(event.data.data8, 0, sizeof event.data.data8);
        std::memcpy(event.data.data8, text.constData() + sent, std::min<qsizetype>(kPiece, text.size() - sent));
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection_);
}

void X11Desktop::watchRootProperties() const
{
    const auto reply = owned(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root_), nullptr));
    if (!reply || (reply->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE) != 0)
        return;
    const std::uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

} // namespace tapspire
