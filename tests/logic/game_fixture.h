#pragma once

#include "FakeSurface.h"
#include "FakeTicks.h"
#include "GameState.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tapspire::testing {

inline constexpr std::uint16_t kBackspace = 8;
inline constexpr std::uint16_t kEnter = 13;
inline constexpr std::uint16_t kSpace = 32;

inline constexpr std::string_view kCaption = "Tapspire Blitz";
inline constexpr std::string_view kIdleTitle = "TapSpire Blitz";

inline constexpr int kQuestions = 30;

// FakeSurface's record of calls, one readable line per call.
using Calls = std::vector<std::string>;

// The prompts, in the order they are posed.
inline const std::vector<std::string> kWordTable = {
    "APPLE",           "ORANGE",         "BLUEBERRY",         "GRAPE",        "BANANA",
    "LEMON",           "MELON",          "WATERMELON",        "PEACH",        "CHERRY",
    "GOOD LUCK",       "GOOD MORNING",   "HELLO",             "GOODBYE",      "HAPPY BIRTHDAY",
    "A HAPPY NEW YEAR", "CONGRATULATIONS", "I AM FINE",       "HOW ARE YOU",  "MERRY XMAS",
    "MARIGOLD TURRET", "QUILLMARSH",     "AMBER HELM",        "SILVERY MOTH", "LANTERN GLIDER",
    "PEBBLE SUMMIT",   "WILLOW CLOCKMAKER", "COBALT DRIFT",   "ORCHARD WARLOCK", "TAPSPIRE BLITZ",
};

// The credit line is whatever a freshly loaded window shows under the title; the tests compare
// against it instead of repeating its wording.
inline std::string creditLine()
{
    FakeSurface surface;
    FakeTicks ticks;
    GameState game(surface, ticks);
    game.Form_Load();
    return surface.text(LabelId::Label2);
}

inline std::string scoreLine(std::int32_t score)
{
    return "SCORE:" + std::to_string(score);
}

class GameTest : public ::testing::Test {
protected:
    FakeSurface surface;
    FakeTicks ticks;
    GameState game{surface, ticks};

    // Returns the key code as the game left it in the caller's variable.
    std::uint16_t press(std::uint16_t code)
    {
        game.Form_KeyPress(code);
        return code;
    }

    void type(std::string_view text)
    {
        for (const char c : text)
            press(static_cast<std::uint8_t>(c));
    }

    void enter() { press(kEnter); }

    void answerCurrentPrompt()
    {
        type(surface.text(LabelId::Label1));
        enter();
    }

    void loadAndStart()
    {
        game.Form_Load();
        game.mnuStart_Click();
        surface.clearCalls();
    }

    // Answers every prompt correctly at once except the last one, which is left on screen.
    void playUpToLastPrompt()
    {
        loadAndStart();
        for (int i = 0; i < kQuestions - 1; ++i)
            answerCurrentPrompt();
        surface.clearCalls();
    }

    void playWholeGame()
    {
        playUpToLastPrompt();
        answerCurrentPrompt();
        surface.clearCalls();
    }
};

} // namespace tapspire::testing
