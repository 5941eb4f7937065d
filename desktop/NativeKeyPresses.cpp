#include "NativeKeyPresses.h"

#include "XcbReply.h"

#include <QByteArray>
#include <QChar>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tapspire {

namespace {

// Qt hands a press on within the pass of the event loop that read it, or, where the program waits
// for the window manager with input held back (a second at most), right after that wait; the
// screen reader bridge holds a press for at most a tenth of a second more, but only after the
// shortcut check that counts as delivery. Three seconds leave a busy machine room besides.
constexpr qint64 kDeliveryGraceMs = 3000;
static_assert(kDeliveryGraceMs > 1000, "longer than the longest wait with input held back");

// More presses than anyone types within the grace; the oldest go unchecked past it.
constexpr std::size_t kPendingKept = 256;

constexpr std::uint16_t kShiftMask = 1U << 0;
constexpr std::uint16_t kControlMask = 1U << 2;
constexpr std::uint16_t kMod1Mask = 1U << 3; // Alt
constexpr std::uint16_t kMod4Mask = 1U << 6; // Super, which Qt calls Meta

struct NamedKeysym {
    std::uint32_t keysym;
    int key;
};

constexpr NamedKeysym kNamedKeysyms[] = {
    {0xff08, Qt::Key_Backspace}, {0xff09, Qt::Key_Tab},      {0xff0d, Qt::Key_Return},  {0xff1b, Qt::Key_Escape},
    {0xff8d, Qt::Key_Enter},     {0xffff, Qt::Key_Delete},   {0xff50, Qt::Key_Home},    {0xff51, Qt::Key_Left},
    {0xff52, Qt::Key_Up},        {0xff53, Qt::Key_Right},    {0xff54, Qt::Key_Down},    {0xff57, Qt::Key_End},
    {0xffe1, Qt::Key_Shift},     {0xffe2, Qt::Key_Shift},    {0xffe3, Qt::Key_Control}, {0xffe4, Qt::Key_Control},
    {0xffe9, Qt::Key_Alt},       {0xffea, Qt::Key_Alt},      {0xffe7, Qt::Key_Meta},    {0xffe8, Qt::Key_Meta},
    {0xffeb, Qt::Key_Super_L},   {0xffec, Qt::Key_Super_R},  {0xffe5, Qt::Key_CapsLock},
};

// F1 to F35 follow each other in both.
constexpr std::uint32_t kF1Keysym = 0xffbe;
constexpr std::uint32_t kF35Keysym = 0xffe0;
static_assert(kF35Keysym - kF1Keysym == Qt::Key_F35 - Qt::Key_F1);

QWindow* windowWithId(std::uint32_t id)
{
    const auto windows = QGuiApplication::allWindows();
    for (QWindow* window : windows) {
        if (window->handle() != nullptr && window->winId() == id)
            return window;
    }
    return nullptr;
}

// Whether a modal window other than its own leaves `window` out of the keyboard, as Qt judges it:
// a modal window blocks every window but itself and those it is the parent or owner of.
bool blockedByModal(const QWindow& window)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr)
        return false;
    for (const QWindow* w = &window; w != nullptr; w = w->parent() != nullptr ? w->parent() : w->transientParent()) {
        if (w == modal)
            return false;
    }
    return true;
}

} // namespace

NativeKeyPresses::NativeKeyPresses(xcb_connection_t* connection, Dropped dropped)
    : connection_(connection)
    , dropped_(std::move(dropped))
{
    clock_.start();
    check_.setSingleShot(true);
    QObject::connect(&check_, &QTimer::timeout, &check_, [this] { reportUndelivered(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
}

NativeKeyPresses::~NativeKeyPresses()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool NativeKeyPresses::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    if ((generic->response_type & ~kSentEventBit) != XCB_KEY_PRESS)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    Press press;
    press.time = key->time;
    press.keycode = key->detail;
    press.modifiers = modifiersForState(key->state);
    if (const QWindow* window = windowWithId(key->event); window == nullptr)
        press.why = Why::WindowGone;
    else if (blockedByModal(*window))
        press.why = Why::BehindModal;
    pending_.push_back({press, clock_.elapsed()});
    if (pending_.size() > kPendingKept)
        pending_.pop_front();
    if (!check_.isActive())
        check_.start(static_cast<int>(kDeliveryGraceMs));
    return false;
}

void NativeKeyPresses::delivered(quint64 time, quint32 keycode)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->press.time == time && it->press.keycode == keycode) {
            pending_.erase(it);
            return;
        }
    }
}

void NativeKeyPresses::reportUndelivered()
{
    const qint64 now = clock_.elapsed();
    while (!pending_.empty() && now - pending_.front().seenAtMs >= kDeliveryGraceMs) {
        Press press = pending_.front().press;
        pending_.pop_front();
        press.keysym = keysymFor(press.keycode);
        press.key = keyForKeysym(press.keysym);
        dropped_(press);
    }
    if (!pending_.empty())
        check_.start(static_cast<int>(kDeliveryGraceMs - (now - pending_.front().seenAtMs)));
}

std::uint32_t NativeKeyPresses::keysymFor(std::uint8_t keycode) const
{
    xcb_connection_t* connection = connection_;
    if (connection == nullptr || keycode == 0)
        return 0;
    xcb_get_keyboard_mapping_reply_t* mapping =
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, keycode, 1), nullptr);
    if (mapping == nullptr)
        return 0;
    const std::uint32_t keysym =
        mapping->keysyms_per_keycode > 0 ? xcb_get_keyboard_mapping_keysyms(mapping)[0] : 0;
    std::free(mapping);
    return keysym;
}

int NativeKeyPresses::keyForKeysym(std::uint32_t keysym)
{
    // Latin-1 keysyms are the characters themselves; Qt names a letter by its capital.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return static_cast<int>(QChar(static_cast<char16_t>(keysym)).toUpper().unicode());
    if (keysym >= kF1Keysym && keysym <= kF35Keysym)
        return Qt::Key_F1 + static_cast<int>(keysym - kF1Keysym);
    for (const NamedKeysym& named : kNamedKeysyms) {
        if (named.keysym == keysym)
            return named.key;
    }
    return 0;
}

Qt::KeyboardModifiers NativeKeyPresses::modifiersForState(std::uint16_t state)
{
    Qt::KeyboardModifiers modifiers;
    if (state & kShiftMask)
        modifiers |= Qt::ShiftModifier;
    if (state & kControlMask)
        modifiers |= Qt::ControlModifier;
    if (state & kMod1Mask)
        modifiers |= Qt::AltModifier;
    if (state & kMod4Mask)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

} // namespace tapspire
