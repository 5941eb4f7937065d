/*
 * Reads and writes X11 properties with raw xcb requests on one connection. Names become atoms
 * through atom(), which fills a cache on first use and is the way the other methods get the
 * numbers they send. A read sends its request, waits for the reply and holds it through owned(); a
 * write only queues a request, so it is followed by a flush to get it to the server. What is
 * written depends on the window: before its first map the property is changed directly, afterwards
 * the window manager is asked by a client message to the root.
 */
#include "X11Properties.h"

#include "XcbReply.h"

#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tapspire {

namespace {

// Lengths in xcb_get_property count 32-bit units, also for text: 64 reads at most 64 atoms or 256
// bytes of a name, and the rest is left unread.
constexpr std::uint32_t kMaxItems = 64;
constexpr std::uint32_t kMaxSupported = 4096;

// _NET_WM_STATE client message actions.
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
// Goes into the fourth word of a state message and says that the request comes from an ordinary
// application.
constexpr std::uint32_t kSourceApplication = 1;

// A startup-notification message goes in pieces of this many bytes.
constexpr int kStartupPiece = 20;
// sendStartupMessage() copies up to this many bytes into data8, so a larger piece would write past
// the event.
static_assert(kStartupPiece == sizeof(xcb_client_message_data_t::data8), "one piece fills a message");

// Every atom the window asks for, interned together the first time any is needed: one round trip
// rather than one each.
constexpr std::array kKnownAtoms{
    "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WM_NAME", "UTF8_STRING", "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS", "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_TOOLBAR", "_MUTTER_VERSION",
};

// Whether an atom-list property, as read, holds `wanted`.
bool holdsAtom(const xcb_get_property_reply_t* reply, xcb_atom_t wanted)
{
    // A property that is not set comes back with format 0, so this check covers it too. Any other
    // format would make the cast to 32-bit items below wrong.
    if (reply == nullptr || reply->format != kItemBits)
        return false;
    const auto* atoms = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is given in bytes: 12 bytes are 3 atoms.
    const auto count = xcb_get_property_value_length(reply) / sizeof(std::uint32_t);
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

} // namespace

// The connection is borrowed and nothing is sent yet; the first call of atom() fills the cache.
X11Properties::X11Properties(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection)
    , root_(root)
{
}

// Sends every request before waiting for the first reply, so a list of names costs about as much
// time as a single one. The two loops rely on cookies[i] belonging to names[i].
void X11Properties::intern(const std::vector<const char*>& names) const
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const char* each : names)
        cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(each)), each));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto reply = owned(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
        // A name that got no atom stays out of the map, so the next atom() call for it asks again
        // instead of remembering the failure.
        if (reply && reply->atom != XCB_ATOM_NONE)
            atoms_[names[i]] = reply->atom;
    }
}

std::uint32_t X11Properties::atom(const char* name) const
{
    // An empty map marks the first use. Names outside kKnownAtoms, such as _NET_STARTUP_ID, cost a
    // round trip of their own the first time and come from the map afterwards.
    if (atoms_.empty())
        intern({kKnownAtoms.begin(), kKnownAtoms.end()});
    auto known = atoms_.find(name);
    if (known == atoms_.end()) {
        intern({name});
        known = atoms_.find(name);
    }
    // Callers get XCB_ATOM_NONE when the server gave no number; changeAtomProperty() relies on
    // this to write nothing.
    return known != atoms_.end() ? known->second : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<std::uint32_t> X11Properties::cardinals(std::uint32_t window, std::uint32_t property,
                                                    std::uint32_t type) const
{
    const auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, kMaxItems);
    const auto reply = owned(xcb_get_property_reply(connection_, cookie, nullptr));
    // When the property has another type, the server answers with that actual type and no items;
    // when it is not set, the type is none. Both end here as an empty list, as does a failed
    // request.
    if (!reply || reply->type != type || reply->format != kItemBits)
        return {};
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {items, items + xcb_get_property_value_length(reply.get()) / sizeof(std::uint32_t)};
}

// Asks the server on each call rather than keeping the answer, so a window manager that starts or
// leaves later is noticed. Each call therefore waits for a round trip.
bool X11Properties::isManaged() const
{
    return !cardinals(root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty();
}

X11Properties::WindowManager X11Properties::windowManager() const
{
    // The root property names the manager's check window. Name and version are read from that
    // window, while the list of supported atoms is on the root itself.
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
    // Format 8 means bytes. A missing or unset property gives an empty string, so a manager that
    // publishes no version simply leaves it empty.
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

bool X11Properties::managerSupports(std::uint32_t wanted) const
{
    // Without a check window the list is not read at all, so a _NET_SUPPORTED on the root does not
    // count by itself.
    if (!isManaged())
        return false;
    const auto cookie =
        xcb_get_property(connection_, 0, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, kMaxSupported);
    const auto reply = owned(xcb_get_property_reply(connection_, cookie, nullptr));
    return holdsAtom(reply.get(), wanted);
}

void X11Properties::sendToManager(std::uint32_t window, std::uint32_t type, const std::uint32_t (&data)[5]) const
{
    // Zeroed first so that the fields not set below do not carry stray stack bytes. The five words
    // of `data` fill data32 exactly.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = kItemBits;
    message.window = window;
    message.type = type;
    std::copy(std::begin(data), std::end(data), message.data.data32);
    // The event is sent to the root, while message.window names the window it is about. The
    // redirect mask is what brings it to the window manager, as that is the client that selects it
    // on the root.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

// Appending keeps the states already in the list but does not look for duplicates; setState()
// removes the state first for that reason.
void X11Properties::addInitialState(QWidget& window, const char* state) const
{
    // Before the first map the client owns _NET_WM_STATE; Qt adds its own states to it on show.
    changeAtomProperty(window, "_NET_WM_STATE", state, XCB_PROP_MODE_APPEND);
}

void X11Properties::setInitialType(QWidget& window, const char* type) const
{
    // Qt writes the type when it creates the native window and leaves it alone when it maps it.
    changeAtomProperty(window, "_NET_WM_WINDOW_TYPE", type, XCB_PROP_MODE_REPLACE);
}

void X11Properties::changeAtomProperty(QWidget& window, const char* property, const char* value,
                                       std::uint8_t mode) const
{
    // Both atoms are looked up before winId(), so a failed lookup leaves without creating a native
    // window or writing an invalid atom.
    const xcb_atom_t propertyAtom = atom(property);
    const xcb_atom_t valueAtom = atom(value);
    if (propertyAtom == XCB_ATOM_NONE || valueAtom == XCB_ATOM_NONE)
        return;
    // winId() creates the native window if there is none. What Qt writes at creation is thus
    // already in place when this request replaces or extends it.
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_change_property(connection_, mode, id, propertyAtom, XCB_ATOM_ATOM, kItemBits, 1, &valueAtom);
    xcb_flush(connection_);
}

// X11 has no request to take one item out of a property, so the list is read, filtered and written
// back whole. With A, B, A and B's neighbour A to be removed, the list written is just B; removing
// the last state leaves an empty list.
void X11Properties::removeAtomFromProperty(QWidget& window, const char* property, const char* value) const
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t propertyAtom = atom(property);
    const xcb_atom_t valueAtom = atom(value);
    std::vector<std::uint32_t> atoms = cardinals(id, propertyAtom, XCB_ATOM_ATOM);
    const auto kept = std::remove(atoms.begin(), atoms.end(), valueAtom);
    // Nothing was removed, so nothing is written and no needless change event is raised.
    if (kept == atoms.end())
        return;
    atoms.erase(kept, atoms.end());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, propertyAtom, XCB_ATOM_ATOM, kItemBits,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    xcb_flush(connection_);
}

void X11Properties::setState(QWidget& window, const char* state, bool on) const
{
    const QWindow* handle = window.windowHandle();
    // A widget without a native window has no handle yet and counts as not shown.
    const bool shown = handle != nullptr && handle->isVisible();
    const bool managed = isManaged();
    // Before the first map, and with nobody to take a request, the property is the client's own.
    if (!shown || !managed) {
        // Removing first serves both directions: it is all that clearing needs, and it keeps the
        // append below from listing the state twice.
        removeAtomFromProperty(window, "_NET_WM_STATE", state);
        if (on)
            addInitialState(window, state);
        // A window not yet shown is done here, as the manager reads the property at the map. A
        // shown one goes on to the message.
        if (!shown)
            return;
    }
    // The words are the action, the state, a second state (none), the source and a filler;
    // switching on sends 1, the atom, 0, 1, 0.
    sendToManager(static_cast<xcb_window_t>(window.winId()), atom("_NET_WM_STATE"),
                  {on ? kStateAdd : kStateRemove, atom(state), 0, kSourceApplication, 0});
}

// With format 8 the length counts bytes, so the identifier is stored without a closing NUL.
void X11Properties::setStartupId(QWidget& window, const QByteArray& id) const
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        atom("_NET_STARTUP_ID"), atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(id.size()),
                        id.constData());
    xcb_flush(connection_);
}

void X11Properties::sendStartupMessage(const QByteArray& message) const
{
    // The text, its closing NUL included, goes in pieces: the first as _NET_STARTUP_INFO_BEGIN,
    // the rest as _NET_STARTUP_INFO.
    const QByteArray text = message + '\0';
    // One event is reused for all pieces. A message of 45 bytes becomes 46 with its NUL and goes
    // as 20, 20 and 6; one of 20 bytes needs a second piece for the NUL alone.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = root_;
    event.type = atom("_NET_STARTUP_INFO_BEGIN");
    for (qsizetype sent = 0; sent < text.size(); sent += kStartupPiece) {
        if (sent > 0)
            event.type = atom("_NET_STARTUP_INFO");
        // The last piece may be shorter than the field, and without clearing it the end of the
        // previous piece would be sent again after the NUL.
        std::memset(event.data.data8, 0, sizeof event.data.data8);
        std::memcpy(event.data.data8, text.constData() + sent, std::min<qsizetype>(kStartupPiece, text.size() - sent));
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection_);
}

void X11Properties::watchRootProperties() const
{
    const auto reply = owned(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root_), nullptr));
    // your_event_mask is what this client has selected itself, not what others have. Nothing is
    // changed if the bit is already there or the mask could not be read.
    if (!reply || (reply->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE) != 0)
        return;
    // Changing the mask replaces it whole. Sending only the new bit would cut off root events this
    // connection already receives, so the old bits are kept.
    const std::uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

bool X11Properties::isWindowManagerChange(const void* event) const
{
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // Clearing the sent bit lets events sent by a client match as well as those from the server.
    if ((generic->response_type & ~kSentEventBit) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(event);
    // Whether the property was set or deleted is not looked at, so a manager's start and its end
    // both count. The root is compared first, which spares the atom lookup for other windows.
    return change->window == root_ && change->atom == atom("_NET_SUPPORTING_WM_CHECK");
}

// The answer itself is not used, only its arrival. On a broken connection the reply is null, which
// free() accepts, and the call returns.
void X11Properties::waitForServer() const
{
    // Any request with a reply is answered only after every request sent before it.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

} // namespace tapspire
