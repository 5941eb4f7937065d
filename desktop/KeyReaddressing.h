#pragma once

#include <cstdint>
#include <optional>

namespace tapspire {

// Reads and changes the window an X11 key event is addressed to (StrayKeyForwarder).
class KeyReaddressing {
public:
    // The window a key press or release event is addressed to; none for any other event.
    static std::optional<std::uint32_t> keyEventWindow(const void* event);
    // Addresses a key press or release event to another window.
    static void readdressKeyEvent(void* event, std::uint32_t window);
};

} // namespace tapspire
