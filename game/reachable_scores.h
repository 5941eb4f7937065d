#pragma once

#include "word_table.h"

#include <cstdint>

namespace tapspire {

namespace detail {
constexpr std::int64_t totalPromptLength()
{
    std::int64_t total = 0;
    for (const auto prompt : kWordTable)
        total += static_cast<std::int64_t>(prompt.size());
    return total;
}
} // namespace detail

// The most a game can give: every prompt entered right the moment it is shown.
inline constexpr std::int32_t kMaxGameScore =
    static_cast<std::int32_t>(kMaxPointsPerCharacter * detail::totalPromptLength());

// Whether some game ends with exactly this total: each prompt earns its length times a whole
// number of points per character from 0 to kMaxPointsPerCharacter, and the total is their sum.
bool isReachableScore(std::int64_t score);

} // namespace tapspire
