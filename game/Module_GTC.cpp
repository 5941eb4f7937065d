#include "Module_GTC.h"

#include <chrono>

namespace tapspire {

std::int32_t Module_GTC::GetTickCount() const
{
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count();
    // Keep the low 32 bits, as a wrapping counter does; the conversion to int32 is modular.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

} // namespace tapspire
