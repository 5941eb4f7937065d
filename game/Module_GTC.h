#pragma once

#include "TickSource.h"

namespace tapspire {

// The real tick source: milliseconds of the system's monotonic clock, truncated to 32 bits.
class Module_GTC final : public TickSource {
public:
    std::int32_t GetTickCount() const override;
};

} // namespace tapspire
