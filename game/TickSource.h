#pragma once

#include <cstdint>

namespace tapspire {

// A millisecond counter that wraps at 32 bits. Only differences of two readings mean anything.
class TickSource {
public:
    virtual ~TickSource() = default;

    virtual std::int32_t GetTickCount() const = 0;
};

} // namespace tapspire
