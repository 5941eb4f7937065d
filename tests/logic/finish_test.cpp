#include "game_fixture.h"

#include "score_code.h"

#include <algorithm>
#include <numeric>

namespace tapspire::testing {
namespace {

using Finishing = GameTest;

std::string resultText(std::int32_t score)
{
    return "Finish! Your Score=" + std::to_string(score) + "\r" + "Password: " + scoreCode(score);
}

TEST_F(Finishing, LastHitIsScoredThenResultShownThenIdleTextsInOrder)
{
    playUpToLastPrompt();
    const std::int32_t before = game.totalScore();
    ASSERT_EQ(surface.text(LabelId::Label1), "TAPSPIRE BLITZ");
    game.Timer1_Timer();
    ticks.advance(1234);
    type("TAPSPIRE BLITZ");
    surface.clearCalls();

    enter();

    const std::int32_t total = before + 376 * 14;
    const Calls expected = {
        "Label3=Get " + std::to_string(376 * 14) + "Pts.",
        "Label4=SCORE:" + std::to_string(total),
        "Label2=",
        "message=" + resultText(total) + "|Tapspire Blitz",
        "Label1=TapSpire Blitz",
        "Label2=" + creditLine(),
    };
    EXPECT_EQ(surface.calls(), expected);
    EXPECT_EQ(game.gameMode(), "not game");
    EXPECT_EQ(game.totalScore(), total);
    EXPECT_EQ(game.questionNo(), 30);
    EXPECT_EQ(surface.text(LabelId::Label4), scoreLine(total));
    EXPECT_FALSE(surface.label3Visible());
    EXPECT_FALSE(surface.timer1Enabled());
}

TEST_F(Finishing, ResultMessageHasABareCarriageReturnAndTheCodeOfTheTotal)
{
    playWholeGame();

    ASSERT_EQ(surface.messages().size(), 1u);
    const FakeSurface::Message& message = surface.messages().front();
    EXPECT_EQ(message.title, kCaption);
    EXPECT_EQ(message.text.find('\n'), std::string::npos);
    ASSERT_EQ(std::count(message.text.begin(), message.text.end(), '\r'), 1);

    const std::string firstLine = message.text.substr(0, message.text.find('\r'));
    const std::string secondLine = message.text.substr(message.text.find('\r') + 1);
    EXPECT_EQ(firstLine, "Finish! Your Score=" + std::to_string(game.totalScore()));
    const std::string prefix = "Password: ";
    ASSERT_EQ(secondLine.substr(0, prefix.size()), prefix);
    const std::string code = secondLine.substr(prefix.size());
    EXPECT_EQ(code.size(), 16u);
    EXPECT_EQ(code, scoreCode(game.totalScore()));
}

TEST_F(Finishing, InstantHitsScoreFiveHundredPerCharacterOfTheWholeTable)
{
    playWholeGame();

    const std::size_t characters = std::accumulate(
        kWordTable.begin(), kWordTable.end(), std::size_t{0},
        [](std::size_t sum, const std::string& word) { return sum + word.size(); });
    EXPECT_EQ(game.totalScore(), static_cast<std::int32_t>(500 * characters));
    EXPECT_EQ(surface.text(LabelId::Label4), scoreLine(game.totalScore()));
    EXPECT_EQ(surface.messages().back().text, resultText(game.totalScore()));
}

TEST_F(Finishing, WhileTheResultIsOpenTheTypedLineIsEmptyAndTheGameNotYetIdle)
{
    playUpToLastPrompt();
    type("TAPSPIRE BLITZ");
    std::string label1;
    std::string label2;
    std::string label4;
    std::string mode;
    surface.onResultMessage = [&] {
        label1 = surface.text(LabelId::Label1);
        label2 = surface.text(LabelId::Label2);
        label4 = surface.text(LabelId::Label4);
        mode = game.gameMode();
    };

    enter();

    EXPECT_EQ(label1, "TAPSPIRE BLITZ");
    EXPECT_EQ(label2, "");
    EXPECT_EQ(label4, scoreLine(game.totalScore()));
    EXPECT_EQ(mode, "game");
    EXPECT_EQ(surface.text(LabelId::Label1), kIdleTitle);
    EXPECT_EQ(surface.text(LabelId::Label2), creditLine());
}

TEST_F(Finishing, MissingTheLastPromptStillFinishesWithTheScoreSoFar)
{
    playUpToLastPrompt();
    const std::int32_t before = game.totalScore();
    type("TAPSPIRE BLITS");
    surface.clearCalls();

    enter();

    const Calls expected = {
        "Label3=Miss!",
        "Label2=",
        "message=" + resultText(before) + "|Tapspire Blitz",
        "Label1=TapSpire Blitz",
        "Label2=" + creditLine(),
    };
    EXPECT_EQ(surface.calls(), expected);
    EXPECT_EQ(game.totalScore(), before);
    EXPECT_EQ(game.gameMode(), "not game");
}

TEST_F(Finishing, EndsOnTheThirtiethEnterWhateverWasTyped)
{
    loadAndStart();

    for (int i = 1; i < kQuestions; ++i) {
        type(i % 2 == 0 ? "X" : "");
        enter();
    }
    ASSERT_EQ(game.gameMode(), "game");
    ASSERT_TRUE(surface.messages().empty());
    enter();

    EXPECT_EQ(game.gameMode(), "not game");
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_EQ(surface.messages().front().text, resultText(0));
    EXPECT_EQ(game.totalScore(), 0);
    EXPECT_EQ(surface.text(LabelId::Label4), "SCORE:0");
}

} // namespace
} // namespace tapspire::testing
