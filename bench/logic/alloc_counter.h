#pragma once

#include <cstdint>

namespace tapspire::bench {

// How many times this program has called operator new so far.
std::uint64_t allocationCount();

} // namespace tapspire::bench
