/*
 * Sends all 16-bit key codes to the game's key handler, both during a game and outside one, and
 * compares the window, the typed line and the key variable with what is expected. The handler
 * takes the key by reference and may rewrite it, so the variable is checked after the call as
 * well. The sweeps gather their disagreements in Mismatches and assert once at the end; the
 * shorter tests follow the typed line key by key.
 */
#include "game_fixture.h"

#include <sstream>
#include <utility>
#include <vector>

namespace tapspire::testing {
namespace {

using KeyPress = GameTest;

// Loops up to this count use an int, because a 16-bit counter would wrap from 65535 to 0 and never
// end.
constexpr int kAllCodes = 65536;

// Plain range checks work for all 16-bit codes, whereas the <cctype> functions are undefined for
// values that do not fit an unsigned char.
bool isCapital(std::uint16_t code) { return code >= 'A' && code <= 'Z'; }
bool isSmall(std::uint16_t code) { return code >= 'a' && code <= 'z'; }

// Collects disagreements over a long sweep so one broken range reports a handful of lines, not thousands.
class Mismatches {
public:
    template <typename Actual, typename Expected>
    void check(std::uint16_t code, const char* what, const Actual& actual, const Expected& expected)
    {
        if (actual == expected)
            return;
        // The count goes on after the twelfth report, so the final assertion still sees the full
        // number.
        if (count_++ < 12)
            out_ << "code " << code << ": " << what << " is [" << ::testing::PrintToString(actual)
                 << "], expected [" << ::testing::PrintToString(expected) << "]\n";
    }
    int count() const { return count_; }
    std::string report() const { return out_.str(); }

private:
    int count_ = 0;
    std::ostringstream out_;
};

TEST(KeyPressSweep, DuringAGameOnlyBackspaceEnterSpaceAndLettersDoAnything)
{
    Mismatches mismatches;

    for (int i = 0; i < kAllCodes; ++i) {
        const auto code = static_cast<std::uint16_t>(i);
        // A fresh window per code, so one misbehaving key cannot spoil the codes after it.
        FakeSurface surface;
        FakeTicks ticks;
        GameState game(surface, ticks);
        game.Form_Load();
        game.mnuStart_Click();
        // The copy must not be const, since the handler writes to its argument. Two letters on the
        // line let a Backspace leave one behind.
        for (std::uint16_t key : {std::uint16_t{'A'}, std::uint16_t{'B'}})
            game.Form_KeyPress(key);

        std::uint16_t after = code;
        game.Form_KeyPress(after);

        // Code 97 ('a') must come back as 65 ('A'); codes outside a to z come back as they went
        // in.
        const std::uint16_t upper = isSmall(code) ? static_cast<std::uint16_t>(code - 32) : code;
        mismatches.check(code, "key variable", after, upper);
        // This is the screen for an ignored key. Code 321, for example, has the low byte of 'A'
        // but must still add nothing.
        Screen expected{"APPLE", "AB", "", "SCORE:0", false, false};
        if (code == kBackspace) {
            expected.label2 = "A";
        } else if (code == kEnter) {
            // "AB" is not APPLE, so Enter is a miss: the line empties and the next prompt appears.
            expected = Screen{"ORANGE", "", "Miss!", "SCORE:0", true, true};
        } else if (code == kSpace || isCapital(upper)) {
            expected.label2 = std::string("AB") + static_cast<char>(upper);
        }
        mismatches.check(code, "screen", screenOf(surface), expected);
        mismatches.check(code, "typed text", game.typedText(), expected.label2);
        mismatches.check(code, "question", game.questionNo(), code == kEnter ? 1 : 0);
        mismatches.check(code, "score", game.totalScore(), 0);
    }

    EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
}

// The parameter picks the idle state: false is a freshly loaded window, true is one whose game has
// been played to the end.
class KeysOutsideAGame : public GameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeysOutsideAGame, LeaveTheVariableTheStateAndTheWindowAlone)
{
    const bool afterAFinish = GetParam();
    if (afterAFinish)
        playWholeGame();
    else
        game.Form_Load();
    // One window serves the whole sweep, so a key that changed anything lasting would show up
    // against this starting point. After a finish the score and the message count need not be 0,
    // hence the saved values.
    const Screen before = screen();
    const int question = game.questionNo();
    const std::int32_t score = game.totalScore();
    const std::string typed = game.typedText();
    const std::size_t messages = surface.messages().size();
    const int beeps = surface.beeps();
    Mismatches mismatches;

    for (int i = 0; i < kAllCodes; ++i) {
        const auto code = static_cast<std::uint16_t>(i);
        // Small letters are not turned into capitals here, unlike during a game: 97 stays 97.
        mismatches.check(code, "key variable", press(code), code);
        mismatches.check(code, "screen", screen(), before);
    }

    EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
    EXPECT_EQ(surface.messages().size(), messages);
    EXPECT_EQ(surface.beeps(), beeps);
    EXPECT_EQ(surface.caption(), "Tapspire Blitz");
    EXPECT_EQ(game.gameMode(), "not game");
    EXPECT_EQ(game.questionNo(), question);
    EXPECT_EQ(game.totalScore(), score);
    EXPECT_EQ(game.typedText(), typed);
}

INSTANTIATE_TEST_SUITE_P(IdleWindow, KeysOutsideAGame, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("AfterAFinish") : std::string("BeforeStart");
                         });

TEST_F(KeyPress, EachAcceptedKeyShowsTheWholeTypedLine)
{
    loadAndStart();
    const std::vector<std::pair<char, std::string>> steps = {
        {'G', "G"}, {'o', "GO"}, {' ', "GO "}, {'d', "GO D"}, {'\b', "GO "}, {'\b', "GO"}, {' ', "GO "},
    };

    for (const auto& [key, line] : steps) {
        // Going through an unsigned byte keeps a signed char from being sign-extended into a large
        // key code.
        press(static_cast<std::uint8_t>(key));
        EXPECT_EQ(surface.text(LabelId::Label2), line) << "after '" << key << "'";
        EXPECT_EQ(game.typedText(), line) << "after '" << key << "'";
    }
}

TEST_F(KeyPress, BackspaceTakesBackTheLastCharacterOnly)
{
    loadAndStart();
    type("APX");

    press(kBackspace);

    EXPECT_EQ(game.typedText(), "AP");
    EXPECT_EQ(screen(), (Screen{"APPLE", "AP", "", "SCORE:0", false, false}));
}

// The second press checks that the first left a line that can take another Backspace.
TEST_F(KeyPress, BackspaceOnAnEmptyLineChangesNothingOnScreen)
{
    loadAndStart();
    const Screen before = screen();

    press(kBackspace);
    press(kBackspace);

    EXPECT_EQ(screen(), before);
    EXPECT_EQ(surface.text(LabelId::Label2), "");
    EXPECT_EQ(game.typedText(), "");
    EXPECT_EQ(game.questionNo(), 0);
}

} // namespace
} // namespace tapspire::testing
