#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tapspire {

// An xcb reply, freed with the C library's free() as xcb asks.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> owned(Reply* reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

// _NET_FRAME_EXTENTS, _NET_WM_STATE and the size hints hold 32-bit items.
inline constexpr std::uint8_t kItemBits = 32;
// Set in the type of an event that a client sent rather than the server.
inline constexpr std::uint8_t kSentEventBit = 0x80;

} // namespace tapspire
