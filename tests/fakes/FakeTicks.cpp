/*
 * Advances the fake clock in unsigned arithmetic, because signed overflow is undefined: 2147483647
 * plus 1 becomes -2147483648.
 */
#include "FakeTicks.h"

namespace tapspire::testing {

void FakeTicks::advance(std::uint32_t ms)
{
    now_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(now_) + ms);
}

} // namespace tapspire::testing
