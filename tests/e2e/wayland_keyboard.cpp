// A keyboard plugged into a Wayland compositor's seat for the whole session, typed at through
// commands on standard input, one per line:
//   text WORDS    types the characters (upper case with Shift)
//   tap NAME      presses and releases the key with that keysym name (Return, g, F10...)
//   press NAME    holds a key down (Alt_L...); release NAME lets it go
// Each command is answered "done" once the compositor has taken every event of it, or
// "error: ..." when it cannot be typed.
//
// A player's seat keeps its keyboard. A typing tool that plugs in a keyboard of its own for every
// command and unplugs it after leaves sway's seat with no keyboard each time, and sway then tells
// every client that there is no keymap at all, which a player never sees.
//
// The compositor's virtual keyboard protocol (zwp_virtual_keyboard_manager_v1) is spoken through
// libwayland-client's generic marshalling, with its two interfaces described below.

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

namespace {

const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};

const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes},
    {"key", "uuu", kNoTypes},
    {"modifiers", "uuuu", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kVirtualKeyboard = {"zwp_virtual_keyboard_v1", 1, 4, kKeyboardRequests, 0, nullptr};
enum KeyboardRequest : std::uint32_t { Keymap, Key, Modifiers };

const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kVirtualKeyboard};
const wl_message kManagerRequests[] = {{"create_virtual_keyboard", "on", kCreateTypes}};
const wl_interface kVirtualKeyboardManager = {"zwp_virtual_keyboard_manager_v1", 1, 1, kManagerRequests, 0,
                                              nullptr};

constexpr std::uint32_t kEvdevOffset = 8; // xkb keycodes are evdev codes plus 8
constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kPressed = 1;

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto* found = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && found->seat == nullptr)
        found->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, kVirtualKeyboardManager.name) == 0)
        found->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kVirtualKeyboardManager, 1));
}

void globalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {global, globalRemoved};

std::uint32_t nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

class Typist {
public:
    Typist(wl_display* display, wl_proxy* keyboard, xkb_keymap* keymap)
        : display_(display)
        , keyboard_(keyboard)
        , keymap_(keymap)
        , state_(xkb_state_new(keymap))
    {
    }

    // The key and shift level that type a keysym in the keymap.
    std::optional<std::pair<xkb_keycode_t, xkb_level_index_t>> find(xkb_keysym_t keysym) const
    {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= xkb_keymap_max_keycode(keymap_); ++code) {
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms) == 1 && syms[0] == keysym)
                    return std::pair{code, level};
            }
        }
        return std::nullopt;
    }

    bool send(xkb_keysym_t keysym, bool press)
    {
        const auto key = find(keysym);
        if (!key || key->second != 0)
            return false;
        event(key->first, press);
        return true;
    }

    bool tap(xkb_keysym_t keysym)
    {
        const auto key = find(keysym);
        if (!key)
            return false;
        const auto shift = find(XKB_KEY_Shift_L);
        const bool shifted = key->second == 1;
        if (shifted)
            event(shift->first, true);
        event(key->first, true);
        event(key->first, false);
        if (shifted)
            event(shift->first, false);
        return true;
    }

    bool flush() { return wl_display_roundtrip(display_) >= 0; }

private:
    void event(xkb_keycode_t code, bool press)
    {
        wl_proxy_marshal_flags(keyboard_, Key, nullptr, 1, 0, nowMs(), code - kEvdevOffset,
                               press ? kPressed : kReleased);
        xkb_state_update_key(state_, code, press ? XKB_KEY_DOWN : XKB_KEY_UP);
        const std::uint32_t depressed = xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED);
        const std::uint32_t latched = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED);
        const std::uint32_t locked = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED);
        const std::uint32_t group = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
        if (depressed != depressed_ || latched != latched_ || locked != locked_ || group != group_) {
            depressed_ = depressed;
            latched_ = latched;
            locked_ = locked;
            group_ = group;
            wl_proxy_marshal_flags(keyboard_, Modifiers, nullptr, 1, 0, depressed, latched, locked, group);
        }
    }

    wl_display* display_;
    wl_proxy* keyboard_;
    xkb_keymap* keymap_;
    xkb_state* state_;
    std::uint32_t depressed_ = 0;
    std::uint32_t latched_ = 0;
    std::uint32_t locked_ = 0;
    std::uint32_t group_ = 0;
};

// The next code point of UTF-8 text, advancing through it; 0 for a malformed sequence.
char32_t nextCodePoint(const std::string& text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    const int more = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (more < 0)
        return 0;
    char32_t point = more == 0 ? lead : lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) >> 6) != 0x2)
            return 0;
        point = (point << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return point;
}

std::string run(Typist& typist, const std::string& line)
{
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (command == "text") {
        for (std::size_t at = 0; at < argument.size();) {
            const char32_t point = nextCodePoint(argument, at);
            const xkb_keysym_t keysym = point == 0 ? XKB_KEY_NoSymbol : xkb_utf32_to_keysym(point);
            if (keysym == XKB_KEY_NoSymbol || !typist.tap(keysym))
                return "error: no key types a character of \"" + argument + "\"";
        }
    } else if (command == "tap" || command == "press" || command == "release") {
        const xkb_keysym_t keysym = xkb_keysym_from_name(argument.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (keysym == XKB_KEY_NoSymbol)
            return "error: no keysym is named \"" + argument + "\"";
        const bool typed = command == "tap" ? typist.tap(keysym) : typist.send(keysym, command == "press");
        if (!typed)
            return "error: no unshifted key of the keymap is \"" + argument + "\"";
    } else {
        return "error: unknown command \"" + command + "\"";
    }
    return typist.flush() ? "done" : "error: the compositor went away";
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wayland_keyboard: cannot connect to the Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr, "wayland_keyboard: the compositor offers no seat or no virtual keyboards\n");
        return 1;
    }
    auto* keyboard = wl_proxy_marshal_flags(globals.manager, 0, &kVirtualKeyboard, 1, 0, globals.seat, nullptr);

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names us{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &us, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        std::fprintf(stderr, "wayland_keyboard: cannot compile a US keymap\n");
        return 1;
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
        std::perror("wayland_keyboard: keymap");
        return 1;
    }
    std::free(text);
    wl_proxy_marshal_flags(keyboard, Keymap, nullptr, 1, 0, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                           static_cast<std::uint32_t>(size));
    Typist typist(display, keyboard, keymap);
    if (!typist.flush()) {
        std::fprintf(stderr, "wayland_keyboard: the compositor refused the keyboard\n");
        return 1;
    }
    std::cout << "ready" << std::endl;

    for (std::string line; std::getline(std::cin, line);)
        std::cout << run(typist, line) << std::endl;
    return 0;
}
