#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tapspire {

// The prompts of every game, posed in this order. The game and whoever checks its scores read
// the same table, so a checker can never disagree with the game about what a score can be.
inline constexpr std::array<std::string_view, 30> kWordTable = {
    "APPLE",          "ORANGE",         "BLUEBERRY",      "GRAPE",
    "BANANA",         "LEMON",          "MELON",          "WATERMELON",
    "PEACH",          "CHERRY",         "GOOD LUCK",      "GOOD MORNING",
    "HELLO",          "GOODBYE",        "HAPPY BIRTHDAY", "A HAPPY NEW YEAR",
    "CONGRATULATIONS", "I AM FINE",     "HOW ARE YOU",    "MERRY XMAS",
    "MARIGOLD TURRET", "QUILLMARSH",    "AMBER HELM",     "SILVERY MOTH",
    "LANTERN GLIDER", "PEBBLE SUMMIT",  "WILLOW CLOCKMAKER", "COBALT DRIFT",
    "ORCHARD WARLOCK", "TAPSPIRE BLITZ",
};

// A right entry earns, for each character of its prompt, one point per full kMsPerPoint of the
// word's budget left.
inline constexpr std::int64_t kWordBudgetMs = 5000;
inline constexpr std::int64_t kMsPerPoint = 10;
inline constexpr std::int64_t kMaxPointsPerCharacter = kWordBudgetMs / kMsPerPoint;
static_assert(kMaxPointsPerCharacter == 500, "a character is worth at most 500 points");

} // namespace tapspire
