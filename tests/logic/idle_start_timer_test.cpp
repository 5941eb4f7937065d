/*
 * Checks the idle screen, the start command, the order of the prompts and the flash timer. The
 * start and timer tests run once per named moment: arrange() replays the handlers that lead there,
 * then the test fires one handler and compares the screen and the game's state. The timer test
 * also looks its moment up in a table of expected results. The moment names are therefore shared
 * by arrange(), the instantiations and that table, and a spelling has to change in all of them
 * together.
 */
#include "game_fixture.h"

#include <algorithm>
#include <iterator>

namespace tapspire::testing {
namespace {

using IdleWindow = GameTest;

TEST_F(IdleWindow, ShowsTheTitleTheCreditLineAndAZeroScore)
{
    game.Form_Load();

    EXPECT_EQ(surface.text(LabelId::Label1), "TapSpire Blitz");
    EXPECT_EQ(surface.text(LabelId::Label2), "by the Tapspire team");
    EXPECT_EQ(surface.text(LabelId::Label4), "SCORE:0");
    // The fake surface starts with Label3 visible, so this holds only if loading hides it.
    EXPECT_FALSE(surface.label3Visible());
    EXPECT_FALSE(surface.timer1Enabled());
    EXPECT_EQ(surface.caption(), "Tapspire Blitz");
    EXPECT_EQ(surface.beeps(), 0);
    EXPECT_TRUE(surface.messages().empty());
    EXPECT_EQ(game.gameMode(), "not game");
    EXPECT_EQ(game.totalScore(), 0);
    EXPECT_EQ(game.questionNo(), 0);
    // Loading leaves the list empty; the start tests below expect it filled after
    // mnuStart_Click().
    EXPECT_TRUE(game.wordList().empty());
    EXPECT_TRUE(game.typedText().empty());
}

// Brings the window to one of the moments a handler can be called in.
class AnyMoment : public GameTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Each stage builds on the one before and returns once its moment is reached, so the checks
    // have to stay in order of play.
    void arrange(std::string_view moment)
    {
        // No handler has run, so Label3 still has the fake's default of visible and the timer test
        // can see it being hidden.
        if (moment == "before load")
            return;
        game.Form_Load();
        if (moment == "idle")
            return;
        game.mnuStart_Click();
        if (moment == "game")
            return;
        if (moment == "game, after a miss") {
            type("X");
            enter();
            return;
        }
        if (moment == "game, mid-word with the flash up") {
            // Answers APPLE, ORANGE and BLUEBERRY, which leaves GRAPE posed, so the GRA typed next
            // is an unfinished correct answer.
            for (int i = 0; i < 3; ++i)
                answerCurrentPrompt();
            type("GRA");
            return;
        }
        if (moment == "finished") {
            for (int i = 0; i < kQuestions; ++i)
                answerCurrentPrompt();
            return;
        }
        // FAIL returns from arrange() only: the test is marked as failed, but its body carries on.
        FAIL() << "unknown moment " << moment;
    }
};

// GoogleTest takes only letters, digits and underscores in these names, so the rest is dropped:
// "game, after a miss" becomes "gameafteramiss". Names must also be unique, so two moments must
// not differ in punctuation or spaces alone.
std::string momentName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name;
    for (const char* c = info.param; *c != '\0'; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))
            name.push_back(*c);
    }
    return name;
}

using StartingAGame = AnyMoment;

TEST_P(StartingAGame, BeepsAndPosesAppleWithAZeroScoreAndTheFlashEnded)
{
    arrange(GetParam());
    // The fake clock starts at 0, so a distinct value proves that the start tick is read from the
    // clock at this click; being negative, it also covers that half of the counter's range.
    ticks.set(-77);
    // Taken as a baseline because a moment reached through an earlier start already carries that
    // start's beep.
    const int beeps = surface.beeps();

    game.mnuStart_Click();

    // The third value is Label3: a flash text left from an earlier answer must be cleared, not
    // just hidden.
    EXPECT_EQ(screen(), (Screen{"APPLE", "", "", "SCORE:0", false, false}));
    EXPECT_EQ(surface.beeps(), beeps + 1);
    EXPECT_EQ(game.gameMode(), "game");
    EXPECT_EQ(game.questionNo(), 0);
    EXPECT_EQ(game.totalScore(), 0);
    EXPECT_EQ(game.startTick(), -77);
    EXPECT_TRUE(game.typedText().empty());
    EXPECT_EQ(game.wordList(), promptTexts());
}

INSTANTIATE_TEST_SUITE_P(FromAnyMoment, StartingAGame,
                         ::testing::Values("idle", "game", "game, after a miss", "game, mid-word with the flash up",
                                           "finished"),
                         momentName);

using PosingWords = GameTest;

TEST_F(PosingWords, FollowsTheTableInOrderWhateverIsEntered)
{
    loadAndStart();

    std::vector<std::string> posed;
    while (game.gameMode() == "game" && posed.size() <= kPrompts.size()) {
        // Word n is posed after n Enters, and shows the table's row n.
        EXPECT_EQ(game.questionNo(), static_cast<int>(posed.size()));
        EXPECT_EQ(surface.text(LabelId::Label1), kPrompts[posed.size()].text);
        posed.push_back(surface.text(LabelId::Label1));
        // Nothing has been typed, so this is a miss, and a miss must still bring up the next word.
        enter();
    }

    // The checks in the loop cover only words that were posed, so this is what fails if the game
    // ends early.
    EXPECT_EQ(posed, promptTexts());
}

// What the timer must leave behind at each moment, worked out from the rules: "AB" is typed
// first, which only a game under way takes.
struct AfterTimerTick {
    const char* moment;
    Screen screen;
    const char* mode;
    // Equals the Enters pressed in the game so far, hence 30 once finished.
    int question;
    std::int32_t score;
    // The game's own typed text, which can differ from Label2: once finished it still holds the
    // last answer while Label2 shows the credit line.
    const char* typed;
};

// A whole game answered at once scores 500 points for each of its 302 characters; the last
// prompt, "TAPSPIRE BLITZ", has 14 of them.
const AfterTimerTick kAfterTimerTick[] = {
    {"before load", {"", "", "", "", false, false}, "", 0, 0, ""},
    {"idle", {"TapSpire Blitz", "by the Tapspire team", "", "SCORE:0", false, false}, "not game", 0, 0, ""},
    {"game", {"APPLE", "AB", "", "SCORE:0", false, false}, "game", 0, 0, "AB"},
    {"game, after a miss", {"ORANGE", "AB", "Miss!", "SCORE:0", false, false}, "game", 1, 0, "AB"},
    {"finished",
     {"TapSpire Blitz", "by the Tapspire team", "Get 7000Pts.", "SCORE:151000", false, false},
     "not game",
     30,
     151000,
     "TAPSPIRE BLITZ"},
};

using TimerTick = AnyMoment;

TEST_P(TimerTick, HidesLabel3AndStopsTimer1WithoutTouchingTheGame)
{
    const std::string_view moment = GetParam();
    // Comparing a const char* with a string_view compares the characters, not the pointers.
    const auto* expected = std::find_if(std::begin(kAfterTimerTick), std::end(kAfterTimerTick),
                                        [moment](const AfterTimerTick& row) { return row.moment == moment; });
    // Must be an ASSERT, because expected is dereferenced below and the end pointer has no row
    // behind it.
    ASSERT_NE(expected, std::end(kAfterTimerTick)) << "no expectation for " << moment;
    arrange(moment);
    type("AB");

    game.Timer1_Timer();

    // Only the visibility may change: after a miss, Label3 must still hold "Miss!" while hidden.
    EXPECT_EQ(screen(), expected->screen);
    EXPECT_EQ(game.gameMode(), expected->mode);
    EXPECT_EQ(game.questionNo(), expected->question);
    EXPECT_EQ(game.totalScore(), expected->score);
    EXPECT_EQ(game.typedText(), expected->typed);
}

// Each moment listed here needs a row in kAfterTimerTick, or the lookup stops the test.
INSTANTIATE_TEST_SUITE_P(AnyMode, TimerTick,
                         ::testing::Values("before load", "idle", "game", "game, after a miss", "finished"),
                         momentName);

} // namespace
} // namespace tapspire::testing
