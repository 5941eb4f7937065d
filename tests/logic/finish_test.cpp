#include "game_fixture.h"

#include <ostream>

namespace tapspire::testing {
namespace {

// The totals and codes are worked out by hand: 302 characters in the whole table, 14 of them in
// "TAPSPIRE BLITZ"; 500 points per character at once, 376 after 1234 ms.
struct FinishCase {
    const char* name;
    bool earlierPromptsHit; // at once; otherwise missed
    bool flashEndedBeforeTheLastEnter;
    std::uint32_t lastElapsedMs;
    const char* lastEntry;
    const char* lastFlash;
    std::int32_t total;
    const char* message;
};

void PrintTo(const FinishCase& c, std::ostream* os)
{
    *os << c.name;
}

class Finishing : public GameTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(Finishing, TheThirtiethEnterShowsTheResultThenTheIdleScreenWithTheTotalKept)
{
    const FinishCase& c = GetParam();
    loadAndStart();
    for (int i = 1; i < kQuestions; ++i) {
        if (c.earlierPromptsHit) {
            answerCurrentPrompt();
        } else {
            type(i % 2 == 0 ? "X" : "");
            enter();
        }
    }
    ASSERT_EQ(game.gameMode(), "game");
    ASSERT_TRUE(surface.messages().empty());
    ASSERT_EQ(surface.text(LabelId::Label1), "TAPSPIRE BLITZ");
    if (c.flashEndedBeforeTheLastEnter)
        game.Timer1_Timer();
    const bool flash = surface.label3Visible();
    const bool timer = surface.timer1Enabled();
    ticks.advance(c.lastElapsedMs);
    type(c.lastEntry);
    Screen whileOpen;
    std::string modeWhileOpen;
    surface.onResultMessage = [&] {
        whileOpen = screen();
        modeWhileOpen = game.gameMode();
    };

    enter();

    const std::string scoreLine = "SCORE:" + std::to_string(c.total);
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_EQ(surface.messages().front().text, c.message);
    EXPECT_EQ(surface.messages().front().title, "Tapspire Blitz");
    // The last prompt stays up with an empty typed line until the message is dismissed; the
    // last Enter neither shows nor re-times the flash.
    EXPECT_EQ(whileOpen, (Screen{"TAPSPIRE BLITZ", "", c.lastFlash, scoreLine, flash, timer}));
    EXPECT_EQ(modeWhileOpen, "game");
    EXPECT_EQ(screen(), (Screen{"TapSpire Blitz", "by the Tapspire team", c.lastFlash, scoreLine, flash, timer}));
    EXPECT_EQ(game.gameMode(), "not game");
    EXPECT_EQ(game.totalScore(), c.total);
    EXPECT_EQ(game.questionNo(), 30);
}

INSTANTIATE_TEST_SUITE_P(
    Games, Finishing,
    ::testing::Values(
        FinishCase{"EveryPromptAtOnce", true, false, 0, "TAPSPIRE BLITZ", "Get 7000Pts.", 151000,
                   "Finish! Your Score=151000\rPassword: TB-186-200-18416"},
        FinishCase{"LastPromptAfter1234Ms", true, true, 1234, "tapspire blitz", "Get 5264Pts.", 149264,
                   "Finish! Your Score=149264\rPassword: TB-418-930-18742"},
        FinishCase{"LastPromptMissed", true, true, 0, "TAPSPIRE BLITS", "Miss!", 144000,
                   "Finish! Your Score=144000\rPassword: TB-186-490-18057"},
        FinishCase{"NothingRight", false, false, 0, "", "Miss!", 0, "Finish! Your Score=0\rPassword: TB-186-360-18529"}),
    [](const ::testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tapspire::testing
