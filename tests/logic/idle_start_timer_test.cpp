#include "game_fixture.h"

#include <array>

namespace tapspire::testing {
namespace {

using IdleWindow = GameTest;

TEST(CreditLine, IsOneNonEmptyLineDistinctFromTheTitle)
{
    const std::string credit = creditLine();

    EXPECT_FALSE(credit.empty());
    EXPECT_EQ(credit.find_first_of("\r\n"), std::string::npos);
    EXPECT_NE(credit, kIdleTitle);
}

TEST_F(IdleWindow, FormLoadWritesIdleTextsInOrder)
{
    game.Form_Load();

    const Calls expected = {
        "Label3.visible=0",
        "Label4=SCORE:0",
        "Label1=TapSpire Blitz",
        "Label2=" + creditLine(),
        "caption=Tapspire Blitz",
    };
    EXPECT_EQ(surface.calls(), expected);
    EXPECT_EQ(game.gameMode(), "not game");
    EXPECT_EQ(game.totalScore(), 0);
    EXPECT_EQ(game.questionNo(), 0);
    EXPECT_TRUE(game.wordList().empty());
    EXPECT_TRUE(game.typedText().empty());
    EXPECT_EQ(surface.beeps(), 0);
}

using StartingAGame = GameTest;

TEST_F(StartingAGame, ResetsBeepsAndPosesTheFirstWordInOrder)
{
    game.Form_Load();
    ticks.set(123456);
    surface.clearCalls();

    game.mnuStart_Click();

    const Calls expected = {
        "Label4=SCORE:0", "Label3=", "Label3.visible=0", "Timer1=0", "beep", "Label1=APPLE", "Label2=",
    };
    EXPECT_EQ(surface.calls(), expected);
    EXPECT_EQ(surface.beeps(), 1);
    EXPECT_EQ(game.gameMode(), "game");
    EXPECT_EQ(game.questionNo(), 0);
    EXPECT_EQ(game.totalScore(), 0);
    EXPECT_EQ(game.startTick(), 123456);
    EXPECT_TRUE(game.typedText().empty());
    EXPECT_EQ(game.wordList(), kWordTable);
}

TEST_F(StartingAGame, MidGameStartsOverFromAFreshList)
{
    loadAndStart();
    for (int i = 0; i < 3; ++i)
        answerCurrentPrompt();
    type("GRA");
    ASSERT_GT(game.totalScore(), 0);
    ASSERT_TRUE(surface.label3Visible());
    ASSERT_TRUE(surface.timer1Enabled());
    ticks.set(-77);

    game.mnuStart_Click();

    EXPECT_EQ(game.questionNo(), 0);
    EXPECT_EQ(game.totalScore(), 0);
    EXPECT_EQ(game.startTick(), -77);
    EXPECT_TRUE(game.typedText().empty());
    EXPECT_EQ(game.wordList(), kWordTable);
    EXPECT_EQ(game.gameMode(), "game");
    EXPECT_EQ(surface.beeps(), 2);
    EXPECT_EQ(surface.text(LabelId::Label1), "APPLE");
    EXPECT_EQ(surface.text(LabelId::Label2), "");
    EXPECT_EQ(surface.text(LabelId::Label3), "");
    EXPECT_EQ(surface.text(LabelId::Label4), "SCORE:0");
    EXPECT_FALSE(surface.label3Visible());
    EXPECT_FALSE(surface.timer1Enabled());
}

TEST_F(StartingAGame, AfterAFinishStartsANewGame)
{
    playWholeGame();
    ASSERT_EQ(game.gameMode(), "not game");

    game.mnuStart_Click();

    EXPECT_EQ(game.gameMode(), "game");
    EXPECT_EQ(game.questionNo(), 0);
    EXPECT_EQ(game.totalScore(), 0);
    EXPECT_EQ(game.wordList(), kWordTable);
    EXPECT_EQ(surface.text(LabelId::Label1), "APPLE");
    EXPECT_EQ(surface.text(LabelId::Label4), "SCORE:0");
}

TEST_F(StartingAGame, PosesEveryWordOfTheTableInOrder)
{
    loadAndStart();

    std::vector<std::string> posed;
    while (game.gameMode() == "game") {
        posed.push_back(surface.text(LabelId::Label1));
        EXPECT_EQ(surface.text(LabelId::Label1), game.wordList()[static_cast<std::size_t>(game.questionNo())]);
        enter();
    }

    EXPECT_EQ(posed, kWordTable);
}

class TimerTick : public GameTest, public ::testing::WithParamInterface<const char*> {
protected:
    void arrangeMode(std::string_view mode)
    {
        if (mode == "before load")
            return;
        game.Form_Load();
        if (mode == "idle")
            return;
        game.mnuStart_Click();
        if (mode == "game, after a miss") {
            type("X");
            enter();
            return;
        }
        if (mode == "finished") {
            for (int i = 0; i < kQuestions; ++i)
                answerCurrentPrompt();
        }
    }
};

TEST_P(TimerTick, HidesLabel3AndStopsTimer1WithoutTouchingTheGame)
{
    arrangeMode(GetParam());
    type("AB");
    const std::string mode = game.gameMode();
    const int question = game.questionNo();
    const std::int32_t score = game.totalScore();
    const std::string typed = game.typedText();
    const std::array<std::string, 4> texts = {surface.text(LabelId::Label1), surface.text(LabelId::Label2),
                                              surface.text(LabelId::Label3), surface.text(LabelId::Label4)};
    surface.clearCalls();

    game.Timer1_Timer();

    const Calls expected = {"Label3.visible=0", "Timer1=0"};
    EXPECT_EQ(surface.calls(), expected);
    EXPECT_EQ(game.gameMode(), mode);
    EXPECT_EQ(game.questionNo(), question);
    EXPECT_EQ(game.totalScore(), score);
    EXPECT_EQ(game.typedText(), typed);
    const std::array<std::string, 4> textsAfter = {surface.text(LabelId::Label1), surface.text(LabelId::Label2),
                                                   surface.text(LabelId::Label3), surface.text(LabelId::Label4)};
    EXPECT_EQ(textsAfter, texts);
}

INSTANTIATE_TEST_SUITE_P(AnyMode, TimerTick,
                         ::testing::Values("before load", "idle", "game", "game, after a miss", "finished"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c != '\0'; ++c) {
                                 if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))
                                     name.push_back(*c);
                             }
                             return name;
                         });

} // namespace
} // namespace tapspire::testing
