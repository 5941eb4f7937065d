#include "game_fixture.h"

#include <limits>
#include <ostream>

namespace tapspire::testing {
namespace {

constexpr std::int32_t kMaxTick = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinTick = std::numeric_limits<std::int32_t>::min();

struct PointsCase {
    const char* name;
    std::int32_t startTick;
    std::uint32_t elapsedMs;
    std::int32_t pointsPerCharacter;
};

void PrintTo(const PointsCase& c, std::ostream* os)
{
    *os << "start " << c.startTick << ", " << c.elapsedMs << " ms";
}

class PointsForAHit : public GameTest, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(PointsForAHit, AreTenthsOfTheTimeLeftTimesPromptLength)
{
    const PointsCase& c = GetParam();
    ticks.set(c.startTick);
    loadAndStart();
    ticks.advance(c.elapsedMs);
    type("APPLE");
    surface.clearCalls();

    enter();

    const std::int32_t points = c.pointsPerCharacter * 5;
    const Calls expected = {
        "Label3=Get " + std::to_string(points) + "Pts.",
        "Label4=SCORE:" + std::to_string(points),
        "Label3.visible=1",
        "Timer1=1",
        "Label1=ORANGE",
        "Label2=",
        "Label2=",
    };
    EXPECT_EQ(surface.calls(), expected);
    EXPECT_EQ(game.totalScore(), points);
    EXPECT_EQ(game.questionNo(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    ElapsedTimes, PointsForAHit,
    ::testing::Values(PointsCase{"Instant", 0, 0, 500},
                      PointsCase{"Ms1234", 0, 1234, 376},
                      PointsCase{"Ms4980", 0, 4980, 2},
                      PointsCase{"Ms4989", 0, 4989, 1},
                      PointsCase{"Ms4990", 0, 4990, 1},
                      PointsCase{"Ms4991", 0, 4991, 0},
                      PointsCase{"Ms4999", 0, 4999, 0},
                      PointsCase{"Ms5000", 0, 5000, 0},
                      PointsCase{"Ms5001", 0, 5001, 0},
                      PointsCase{"HugeDelay", 0, 0x7FFFFFFFu, 0},
                      PointsCase{"HalfTheCounterRange", 0, 0x80000000u, 0},
                      // The counter one tick short of a full turn reads as one ms before the start.
                      PointsCase{"AlmostAFullTurn", 100, 0xFFFFFFFFu, 0},
                      PointsCase{"StartAtMaxInstant", kMaxTick, 0, 500},
                      PointsCase{"AcrossSignedWrapMs1234", kMaxTick - 500, 1234, 376},
                      PointsCase{"AcrossSignedWrapMs4990", kMaxTick, 4990, 1},
                      PointsCase{"AcrossSignedWrapMs4991", kMaxTick - 10, 4991, 0},
                      PointsCase{"AcrossSignedWrapMs5000", kMaxTick - 2000, 5000, 0},
                      PointsCase{"StartAtMinInstant", kMinTick, 0, 500},
                      PointsCase{"AcrossZeroMs1234", -1, 1234, 376},
                      PointsCase{"AcrossZeroMs4990", -4000, 4990, 1},
                      PointsCase{"AcrossZeroMs4991", -1, 4991, 0},
                      PointsCase{"AcrossZeroMs5000", -1000, 5000, 0},
                      PointsCase{"AcrossZeroHugeDelay", -5, 0x7FFFFFFFu, 0}),
    [](const ::testing::TestParamInfo<PointsCase>& info) { return std::string(info.param.name); });

using Judging = GameTest;

TEST_F(Judging, LowerCaseTypingOfThePromptIsAHit)
{
    loadAndStart();

    type("apple");
    enter();

    EXPECT_EQ(surface.text(LabelId::Label3), "Get 2500Pts.");
    EXPECT_EQ(game.totalScore(), 2500);
}

TEST_F(Judging, EveryPromptScoresPerCharacterIncludingSpaces)
{
    loadAndStart();
    std::int32_t expectedTotal = 0;

    for (const std::string& word : kWordTable) {
        SCOPED_TRACE(word);
        ticks.advance(1234);
        answerCurrentPrompt();
        const auto points = static_cast<std::int32_t>(376 * word.size());
        expectedTotal += points;
        EXPECT_EQ(surface.text(LabelId::Label3), "Get " + std::to_string(points) + "Pts.");
        EXPECT_EQ(surface.text(LabelId::Label4), scoreLine(expectedTotal));
    }

    EXPECT_EQ(game.totalScore(), expectedTotal);
}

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

    EXPECT_EQ(game.totalScore(), 5 * 400 + 9 * 300);
}

TEST_F(Judging, ComparesTheTextsTheWindowShows)
{
    loadAndStart();
    surface.setLabelText(LabelId::Label1, "HI");

    type("HI");
    enter();

    EXPECT_EQ(surface.text(LabelId::Label3), "Get 1000Pts.");
    EXPECT_EQ(game.totalScore(), 1000);
}

struct MissCase {
    const char* name;
    const char* typed;
};

void PrintTo(const MissCase& c, std::ostream* os)
{
    *os << "'" << c.typed << "'";
}

class AMiss : public GameTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(AMiss, ShowsMissKeepsTheScoreAndPosesTheNextPrompt)
{
    loadAndStart();
    answerCurrentPrompt();
    const std::int32_t score = game.totalScore();
    ASSERT_EQ(surface.text(LabelId::Label1), "ORANGE");
    type(GetParam().typed);
    game.Timer1_Timer();
    surface.clearCalls();

    enter();

    const Calls expected = {"Label3=Miss!", "Label3.visible=1", "Timer1=1", "Label1=BLUEBERRY", "Label2=", "Label2="};
    EXPECT_EQ(surface.calls(), expected);
    EXPECT_EQ(game.totalScore(), score);
    EXPECT_EQ(surface.text(LabelId::Label4), scoreLine(score));
    EXPECT_EQ(game.questionNo(), 2);
    EXPECT_EQ(game.typedText(), "");
    EXPECT_TRUE(surface.label3Visible());
    EXPECT_TRUE(surface.timer1Enabled());
}

INSTANTIATE_TEST_SUITE_P(Entries, AMiss,
                         ::testing::Values(MissCase{"Empty", ""},
                                           MissCase{"LeadingSpace", " ORANGE"},
                                           MissCase{"TrailingSpace", "ORANGE "},
                                           MissCase{"Shorter", "ORANG"},
                                           MissCase{"Longer", "ORANGES"},
                                           MissCase{"InnerSpace", "OR ANGE"},
                                           MissCase{"PreviousPrompt", "APPLE"},
                                           MissCase{"NextPrompt", "BLUEBERRY"}),
                         [](const ::testing::TestParamInfo<MissCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tapspire::testing
