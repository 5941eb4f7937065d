/*
 * Gets and sets the target window inside a raw xcb key event, in place.
 */
#include "KeyReaddressing.h"

#include "XcbReply.h"

#include <xcb/xcb.h>

namespace tapspire {

std::optional<std::uint32_t> KeyReaddressing::keyEventWindow(const void* event)
{
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // Without the mask, a key event sent by another client would have its top bit set and match
    // neither type.
    const auto type = static_cast<std::uint8_t>(generic->response_type & ~kSentEventBit);
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return std::nullopt;
    // Key releases share the press event's layout.
    return static_cast<const xcb_key_press_event_t*>(event)->event;
}

void KeyReaddressing::readdressKeyEvent(void* event, std::uint32_t window)
{
    static_cast<xcb_key_press_event_t*>(event)->event = window;
}

} // namespace tapspire
