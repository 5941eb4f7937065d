/*
 * Plays the game through its form handlers on a faked window and a tick counter that the tests set
 * by hand, and checks how an Enter is judged. The clock for a prompt starts when the prompt
 * appears, so a test moves the counter before the Start or Enter that poses it, and again before
 * answering. Tables of cases cover points, hits and misses, while the longer sessions check that
 * totals add up from prompt to prompt.
 */
#include "game_fixture.h"

#include <limits>
#include <ostream>

namespace tapspire::testing {
namespace {

// Cases that start near the top cross over to kMinTick while time elapses: kMaxTick - 500 plus
// 1234 ms ends at kMinTick + 733.
constexpr std::int32_t kMaxTick = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinTick = std::numeric_limits<std::int32_t>::min();

// Points are floor((5000 - elapsed ms) / 10) per character of the prompt, 0 once fewer than
// 10 ms of the budget are left; the expected points below are worked out by hand from that.
struct PointsCase {
    // Becomes the suffix of the googletest name, so it must be unique within the suite and hold
    // nothing but letters, digits and underscores.
    const char* name;
    std::int32_t startTick; // the counter when the prompt was posed
    std::uint32_t elapsedMs;
    // Index into kPrompts. The test also reads the entry after it, so the last prompt cannot be
    // used here.
    int question; // which prompt is answered
    std::int32_t points;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// PointsCase; without it a failing case would print as raw bytes.
void PrintTo(const PointsCase& c, std::ostream* os)
{
    *os << kPrompts[static_cast<std::size_t>(c.question)].text << " after " << c.elapsedMs << " ms from "
        << c.startTick;
}

class PointsForAHit : public GameTest, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(PointsForAHit, FollowTheTimeLeftAndThePromptLength)
{
    const PointsCase& c = GetParam();
    game.Form_Load();
    // The clock is set just before the Start or the Enter (a miss) that poses the prompt.
    if (c.question == 0)
        ticks.set(c.startTick);
    game.mnuStart_Click();
    // Nothing has been typed, so these Enters are misses and the score stays 0; that is why the
    // points of the one hit are also the total. For question 2 the first pass poses prompt 1, and
    // the second sets the clock and poses prompt 2.
    for (int i = 0; i < c.question; ++i) {
        if (i == c.question - 1)
            ticks.set(c.startTick);
        enter();
    }
    const std::string& prompt = kPrompts[static_cast<std::size_t>(c.question)].text;
    // Stop if the wrong prompt is up, since the expected points depend on its length.
    ASSERT_EQ(surface.text(LabelId::Label1), prompt);
    ticks.advance(c.elapsedMs);
    type(prompt);

    enter();

    const std::string next = kPrompts[static_cast<std::size_t>(c.question + 1)].text;
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(screen(), (Screen{next, "", "Get " + std::to_string(c.points) + "Pts.",
                                "SCORE:" + std::to_string(c.points), true, true}));
    EXPECT_EQ(game.totalScore(), c.points);
}

// Ms1234 leaves 3766 ms, so 376 points for each of the 5 letters of APPLE make 1880. Ms4990 leaves
// 10 ms and still earns 1 per letter; Ms4991 leaves 9 ms and earns nothing. The wrap and
// zero-crossing cases repeat such figures, because the distance between the two readings must
// count and not their signs.
INSTANTIATE_TEST_SUITE_P(
    ElapsedTimes, PointsForAHit,
    ::testing::Values(PointsCase{"Instant", 0, 0, 0, 2500},
                      PointsCase{"Ms1", 0, 1, 2, 4491},
                      PointsCase{"Ms9", 0, 9, 3, 2495},
                      PointsCase{"Ms10", 0, 10, 3, 2495},
                      PointsCase{"Ms11", 0, 11, 3, 2490},
                      PointsCase{"Ms1234", 0, 1234, 0, 1880},
                      PointsCase{"Ms1234Orange", 0, 1234, 1, 2256},
                      PointsCase{"Ms2500NewYearWithSpaces", 0, 2500, 15, 4000},
                      PointsCase{"Ms3000GoodLuckWithASpace", 0, 3000, 10, 1800},
                      PointsCase{"Ms4980", 0, 4980, 0, 10},
                      PointsCase{"Ms4989", 0, 4989, 0, 5},
                      PointsCase{"Ms4990", 0, 4990, 0, 5},
                      PointsCase{"Ms4991", 0, 4991, 0, 0},
                      PointsCase{"Ms4999", 0, 4999, 0, 0},
                      PointsCase{"Ms5000", 0, 5000, 0, 0},
                      PointsCase{"Ms5001", 0, 5001, 0, 0},
                      PointsCase{"HugeDelay", 0, 0x7FFFFFFFu, 0, 0},
                      PointsCase{"HalfTheCounterRange", 0, 0x80000000u, 0, 0},
                      // The counter one tick short of a full turn reads as one ms before the start.
                      PointsCase{"AlmostAFullTurn", 100, 0xFFFFFFFFu, 0, 0},
                      PointsCase{"StartAtMaxInstant", kMaxTick, 0, 0, 2500},
                      PointsCase{"AcrossSignedWrapMs1234", kMaxTick - 500, 1234, 0, 1880},
                      PointsCase{"AcrossSignedWrapMs4990", kMaxTick, 4990, 0, 5},
                      PointsCase{"AcrossSignedWrapMs4991", kMaxTick - 10, 4991, 0, 0},
                      PointsCase{"AcrossSignedWrapMs5000", kMaxTick - 2000, 5000, 0, 0},
                      PointsCase{"StartAtMinInstant", kMinTick, 0, 0, 2500},
                      PointsCase{"AcrossZeroMs1234", -1, 1234, 0, 1880},
                      PointsCase{"AcrossZeroMs4990", -4000, 4990, 0, 5},
                      PointsCase{"AcrossZeroMs4991", -1, 4991, 0, 0},
                      PointsCase{"AcrossZeroMs5000", -1000, 5000, 0, 0},
                      PointsCase{"AcrossZeroHugeDelay", -5, 0x7FFFFFFFu, 0, 0}),
    [](const ::testing::TestParamInfo<PointsCase>& info) { return std::string(info.param.name); });

using Judging = GameTest;

TEST_F(Judging, EveryPromptScoresPerCharacterIncludingSpaces)
{
    loadAndStart();
    std::int32_t expectedTotal = 0;

    for (const Prompt& prompt : kPrompts) {
        SCOPED_TRACE(prompt.text);
        ticks.advance(1234); // 376 points per character
        answerCurrentPrompt();
        const auto points = static_cast<std::int32_t>(376 * prompt.length);
        expectedTotal += points;
        // The last answer also finishes the game, so the labels and the total have to outlive the
        // finish for these checks to hold.
        EXPECT_EQ(surface.text(LabelId::Label3), "Get " + std::to_string(points) + "Pts.");
        EXPECT_EQ(surface.text(LabelId::Label4), scoreLine(expectedTotal));
    }

    EXPECT_EQ(game.totalScore(), 376 * 302);
}

// The counter runs from -3000 to -2000 for APPLE (5 x 400 = 2000), to 2000 for the missed ORANGE,
// and to 4000 for BLUEBERRY (9 x 300 = 2700). Timed from the game's start or from the last hit,
// BLUEBERRY would be past its 5000 ms and score 0.
TEST_F(Judging, TimeCountsFromWhenEachPromptWasPosed)
{
    ticks.set(-3000);
    loadAndStart();
    ticks.advance(1000);
    answerCurrentPrompt(); // APPLE: 400 per character
    ticks.advance(4000);
    enter(); // a miss also poses the next prompt
    EXPECT_EQ(game.startTick(), ticks.GetTickCount());
    ticks.advance(2000);

    answerCurrentPrompt(); // BLUEBERRY: 300 per character

    EXPECT_EQ(game.totalScore(), 4700);
    EXPECT_EQ(surface.text(LabelId::Label4), "SCORE:4700");
}

// The label is overwritten behind the game's back, so a hit on "HI" shows that both the comparison
// and the length come from Label1: 2 x 500 = 1000.
TEST_F(Judging, ComparesTheTextsTheWindowShows)
{
    loadAndStart();
    surface.setLabelText(LabelId::Label1, "HI");

    type("HI");
    enter();

    EXPECT_EQ(surface.text(LabelId::Label3), "Get 1000Pts.");
    EXPECT_EQ(game.totalScore(), 1000);
}

struct EntryCase {
    const char* name;
    const char* keys; // '\b' stands for Backspace
};

// The quotes make leading and trailing spaces visible in a failure message.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << "'" << c.keys << "'";
}

class AHit : public GameTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AHit, IsJudgedOnTheLineAsItEndsUp)
{
    loadAndStart();

    type(GetParam().keys);
    enter();

    EXPECT_EQ(screen(), (Screen{"ORANGE", "", "Get 2500Pts.", "SCORE:2500", true, true}));
    EXPECT_EQ(game.totalScore(), 2500);
}

// No time passes in these cases, so each hit earns the full 5 x 500. In the Backspace case the
// line goes from APPLX to APPL to APPLE before Enter.
INSTANTIATE_TEST_SUITE_P(
    TypingsOfApple, AHit,
    ::testing::Values(EntryCase{"Capitals", "APPLE"},
                      EntryCase{"LowerCase", "apple"},
                      EntryCase{"MixedCase", "aPpLe"},
                      EntryCase{"CorrectedWithBackspace", "APPLX\bE"},
                      EntryCase{"BackspaceOnTheEmptyLineFirst", "\b\bAPPLE"},
                      EntryCase{"DigitsAndPunctuationIgnored", "AP1P-LE!"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

class AMiss : public GameTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AMiss, ShowsMissKeepsTheScoreAndPosesTheNextPrompt)
{
    loadAndStart();
    answerCurrentPrompt(); // APPLE at once: 2500
    ASSERT_EQ(surface.text(LabelId::Label1), "ORANGE");
    type(GetParam().keys);
    // The timer hides the result of the first hit, so the true flags expected below must come from
    // the miss itself and cannot be left over.
    game.Timer1_Timer();

    enter();

    EXPECT_EQ(screen(), (Screen{"BLUEBERRY", "", "Miss!", "SCORE:2500", true, true}));
    EXPECT_EQ(game.totalScore(), 2500);
    EXPECT_EQ(game.questionNo(), 2);
    EXPECT_EQ(game.typedText(), "");
}

// Spaces count as typed characters and are not trimmed, so ORANGE with a space on either side is a
// miss. The neighbouring prompts show that the entry is held against the current prompt alone.
INSTANTIATE_TEST_SUITE_P(Entries, AMiss,
                         ::testing::Values(EntryCase{"Empty", ""},
                                           EntryCase{"LeadingSpace", " ORANGE"},
                                           EntryCase{"TrailingSpace", "ORANGE "},
                                           EntryCase{"Shorter", "ORANG"},
                                           EntryCase{"Longer", "ORANGES"},
                                           EntryCase{"InnerSpace", "OR ANGE"},
                                           EntryCase{"PreviousPrompt", "APPLE"},
                                           EntryCase{"NextPrompt", "BLUEBERRY"}),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tapspire::testing
