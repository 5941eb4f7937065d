/*
 * Gives the game tests a GameState wired to a fake surface and a fake clock, with helpers that
 * play it through its own handlers. Typing, answering and playing a whole game all come down to
 * press(), so the game sees nothing but key codes. The clock stands still unless a test moves it,
 * so the helpers answer in zero ms. The expected prompts are spelled out here rather than read
 * from the game, so a changed word makes a test fail.
 */
#pragma once

#include "FakeSurface.h"
#include "FakeTicks.h"
#include "GameState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tapspire::testing {

inline constexpr std::uint16_t kBackspace = 8;
inline constexpr std::uint16_t kEnter = 13;
inline constexpr std::uint16_t kSpace = 32;

inline constexpr std::string_view kCaption = "Tapspire Blitz";
// Differs from kCaption in its capital S, so the two cannot stand in for each other in a
// comparison.
inline constexpr std::string_view kIdleTitle = "TapSpire Blitz";
inline constexpr std::string_view kCreditLine = "by the Tapspire team";

// Must equal the number of rows in kPrompts.
inline constexpr int kQuestions = 30;

struct Prompt {
    std::string text;
    std::size_t length; // counted by hand, spaces included
};

// The prompts, in the order they are posed.
inline const std::vector<Prompt> kPrompts = {
    {"APPLE", 5},          {"ORANGE", 6},         {"BLUEBERRY", 9},          {"GRAPE", 5},
    {"BANANA", 6},         {"LEMON", 5},          {"MELON", 5},              {"WATERMELON", 10},
    {"PEACH", 5},          {"CHERRY", 6},         {"GOOD LUCK", 9},          {"GOOD MORNING", 12},
    {"HELLO", 5},          {"GOODBYE", 7},        {"HAPPY BIRTHDAY", 14},    {"A HAPPY NEW YEAR", 16},
    {"CONGRATULATIONS", 15}, {"I AM FINE", 9},    {"HOW ARE YOU", 11},       {"MERRY XMAS", 10},
    {"MARIGOLD TURRET", 15}, {"QUILLMARSH", 10},  {"AMBER HELM", 10},        {"SILVERY MOTH", 12},
    {"LANTERN GLIDER", 14}, {"PEBBLE SUMMIT", 13}, {"WILLOW CLOCKMAKER", 17}, {"COBALT DRIFT", 12},
    {"ORCHARD WARLOCK", 15}, {"TAPSPIRE BLITZ", 14},
};

// Drops the lengths so that the result compares directly with GameState::wordList().
inline std::vector<std::string> promptTexts()
{
    std::vector<std::string> texts;
    for (const Prompt& p : kPrompts)
        texts.push_back(p.text);
    return texts;
}

inline std::string scoreLine(std::int32_t score)
{
    return "SCORE:" + std::to_string(score);
}

// What the player sees of the window: the four labels, whether the flash is up, and whether
// the flash timer is running.
struct Screen {
    std::string label1;
    std::string label2;
    std::string label3;
    std::string label4;
    bool label3Visible = false;
    bool timer1Enabled = false;

    // Memberwise, so a new field joins the comparison by itself, but screenOf() and PrintTo() have
    // to be extended by hand.
    bool operator==(const Screen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Screen.
inline void PrintTo(const Screen& s, std::ostream* os)
{
    *os << "{Label1 '" << s.label1 << "', Label2 '" << s.label2 << "', Label3 '" << s.label3 << "' "
        << (s.label3Visible ? "shown" : "hidden") << ", Label4 '" << s.label4 << "', Timer1 "
        << (s.timer1Enabled ? "on" : "off") << "}";
}

inline Screen screenOf(const FakeSurface& surface)
{
    // The values are positional; the four labels are all strings, so a swapped pair would still
    // compile.
    return {surface.text(LabelId::Label1), surface.text(LabelId::Label2), surface.text(LabelId::Label3),
            surface.text(LabelId::Label4), surface.label3Visible(),       surface.timer1Enabled()};
}

class GameTest : public ::testing::Test {
protected:
    FakeSurface surface;
    FakeTicks ticks;
    // Declared after surface and ticks because members are constructed in declaration order and
    // the game is handed both.
    GameState game{surface, ticks};

    Screen screen() const { return screenOf(surface); }

    // Returns the key code as the game left it in the caller's variable.
    std::uint16_t press(std::uint16_t code)
    {
        game.Form_KeyPress(code);
        return code;
    }

    void type(std::string_view text)
    {
        // Going through uint8_t keeps a negative char from being sign-extended into a large key
        // code.
        for (const char c : text)
            press(static_cast<std::uint8_t>(c));
    }

    void enter() { press(kEnter); }

    void answerCurrentPrompt()
    {
        // The view points into the surface's own Label1 string, so this relies on that label not
        // changing before Enter.
        type(surface.text(LabelId::Label1));
        enter();
    }

    void loadAndStart()
    {
        game.Form_Load();
        game.mnuStart_Click();
    }

    // Answers every prompt correctly at once except the last one, which is left on screen.
    void playUpToLastPrompt()
    {
        loadAndStart();
        for (int i = 0; i < kQuestions - 1; ++i)
            answerCurrentPrompt();
    }

    void playWholeGame()
    {
        playUpToLastPrompt();
        answerCurrentPrompt();
    }
};

} // namespace tapspire::testing
