#pragma once

#include "TickSource.h"

namespace tapspire::testing {

// A tick counter that moves only when told to.
class FakeTicks final : public TickSource {
public:
    std::int32_t GetTickCount() const override { return now_; }

    void set(std::int32_t now) { now_ = now; }
    // Moves forward with the wrap of a 32-bit counter.
    void advance(std::uint32_t ms);

private:
    std::int32_t now_ = 0;
};

} // namespace tapspire::testing
