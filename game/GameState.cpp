/*
 * Runs a typing game over a fixed list of prompts and scores each answer by speed and length.
 * mnuStart_Click() fills the list and opens the game; shutudai() shows a prompt and starts its
 * clock, Form_KeyPress() builds the typed line, and Enter hands it to judge(). That method scores
 * the answer and either goes on to the next prompt or ends the game through shuryo(). gameMode_
 * decides whether keys count, and the typed text is kept both in typedText_ and on Label2, which
 * must stay in step.
 */
#include "GameState.h"

#include "FormSurface.h"
#include "TickSource.h"
#include "score_code.h"
#include "word_table.h"

#include <string_view>

namespace tapspire {

namespace {

// Every prompt must be typeable with the keys the game accepts: capitals and single inner spaces.
constexpr bool typeable(std::string_view prompt)
{
    // The empty check comes first because front() and back() need at least one character.
    if (prompt.empty() || prompt.front() == ' ' || prompt.back() == ' ')
        return false;
    char previous = '\0';
    for (const char c : prompt) {
        // A space is refused only after another space, so "A B" passes and "A  B" does not.
        if (!((c >= 'A' && c <= 'Z') || c == ' ') || (c == ' ' && previous == ' '))
            return false;
        previous = c;
    }
    return true;
}

constexpr bool allTypeable()
{
    for (const auto prompt : kWordTable) {
        if (!typeable(prompt))
            return false;
    }
    return true;
}

// Checked at compile time: a prompt the player could not type stops the build instead of making a
// question that can only be missed.
static_assert(allTypeable());
static_assert(kWordTable.back() == "TAPSPIRE BLITZ");

constexpr int kLastQuestion = static_cast<int>(kWordTable.size()) - 1;

constexpr std::string_view kCaption = "Tapspire Blitz";
constexpr std::string_view kIdleTitle = "TapSpire Blitz";
constexpr std::string_view kCreditLine = "by the Tapspire team";
constexpr std::string_view kModeGame = "game";
constexpr std::string_view kModeNotGame = "not game";

constexpr std::uint16_t kBackspace = 8;
constexpr std::uint16_t kEnter = 13;
constexpr std::uint16_t kSpace = 32;
constexpr std::uint16_t kLowerToUpper = 'a' - 'A';

std::string scoreLine(std::int32_t score)
{
    return "SCORE:" + std::to_string(score);
}

} // namespace

GameState::GameState(FormSurface& surface, const TickSource& ticks)
    : surface_(surface)
    , ticks_(ticks)
{
}

// Leaves the game idle: keys are ignored until mnuStart_Click() switches the mode.
void GameState::Form_Load()
{
    totalScore_ = 0;
    questionNo_ = 0;
    surface_.setLabel3Visible(false);
    surface_.setLabelText(LabelId::Label4, scoreLine(0));
    surface_.setLabelText(LabelId::Label1, kIdleTitle);
    surface_.setLabelText(LabelId::Label2, kCreditLine);
    gameMode_ = kModeNotGame;
    surface_.setCaption(kCaption);
}

// Also restarts a running game, so it resets the score, the feedback and its timer as well as the
// position.
void GameState::mnuStart_Click()
{
    questionNo_ = 0;
    totalScore_ = 0;
    surface_.setLabelText(LabelId::Label4, scoreLine(0));

    surface_.setLabelText(LabelId::Label3, "");
    surface_.setLabel3Visible(false);
    surface_.setTimer1Enabled(false);

    // Must come before shutudai(), which reads the first prompt from this list.
    wordList_.assign(kWordTable.begin(), kWordTable.end());
    surface_.beep();
    gameMode_ = kModeGame;
    shutudai();
}

// The key is passed by reference, and a lower-case letter is changed to its capital for the caller
// too: 'a' (97) becomes 'A' (65).
void GameState::Form_KeyPress(std::uint16_t& KeyAscii)
{
    if (gameMode_ != kModeGame)
        return;

    if (KeyAscii >= 'a' && KeyAscii <= 'z')
        KeyAscii -= kLowerToUpper;

    if (KeyAscii == kBackspace) {
        // Backspace on an empty line does nothing: there is nothing to take back.
        if (!typedText_.empty())
            typedText_.pop_back();
    } else if (KeyAscii == kEnter) {
        // When the game has ended, shuryo() has put the credit line on Label2, and writing the
        // typed text below would erase it. Otherwise shutudai() has already emptied typedText_, so
        // the line is written empty.
        if (judge())
            return;
    } else if (KeyAscii == kSpace || (KeyAscii >= 'A' && KeyAscii <= 'Z')) {
        typedText_.push_back(static_cast<char>(KeyAscii));
    } else {
        return;
    }

    surface_.setLabelText(LabelId::Label2, typedText_);
}

// Works once per answer: it hides the feedback and stops itself until judge() starts it again.
void GameState::Timer1_Timer()
{
    surface_.setLabel3Visible(false);
    surface_.setTimer1Enabled(false);
}

void GameState::shutudai()
{
    surface_.setLabelText(LabelId::Label1, wordList_[static_cast<std::size_t>(questionNo_)]);
    // Taken after the prompt is on its label, so writing it does not count against the player.
    startTick_ = ticks_.GetTickCount();
    surface_.setLabelText(LabelId::Label2, "");
    typedText_.clear();
}

// Returns whether that was the last prompt. A miss also moves on, so each prompt is asked once.
bool GameState::judge()
{
    const std::string prompt = surface_.labelText(LabelId::Label1);
    if (surface_.labelText(LabelId::Label2) == prompt) {
        // Unsigned subtraction gives the right elapsed time even when the counter has wrapped.
        const std::uint32_t elapsed = static_cast<std::uint32_t>(ticks_.GetTickCount())
                                    - static_cast<std::uint32_t>(startTick_);
        // Signed and wider than the counter, so a slow answer goes below zero here and is then
        // raised to 0 rather than wrapping to a huge score.
        std::int64_t remaining = kWordBudgetMs - static_cast<std::int64_t>(elapsed);
        if (remaining < kMsPerPoint)
            remaining = 0;
        // Dividing first counts only whole steps of kMsPerPoint. With 3.9 steps left, "TAPSPIRE
        // BLITZ", 14 characters with its space, earns 3 * 14 = 42 points.
        const auto points =
            static_cast<std::int32_t>(remaining / kMsPerPoint * static_cast<std::int64_t>(prompt.size()));

        surface_.setLabelText(LabelId::Label3, "Get " + std::to_string(points) + "Pts.");
        totalScore_ += points;
        surface_.setLabelText(LabelId::Label4, scoreLine(totalScore_));
    } else {
        surface_.setLabelText(LabelId::Label3, "Miss!");
    }

    // The feedback is written before the next prompt or the result message: a screen reader
    // hears each prompt together with the feedback written just ahead of it.
    ++questionNo_;
    // Tested before shutudai() so that the index never runs past the list. After the last answer
    // Label3 is written but not shown from here, as the result message follows.
    if (questionNo_ > kLastQuestion) {
        shuryo();
        return true;
    }
    surface_.setLabel3Visible(true);
    surface_.setTimer1Enabled(true);
    shutudai();
    return false;
}

void GameState::shuryo()
{
    surface_.setLabelText(LabelId::Label2, "");
    const std::string code = scoreCode(totalScore_);
    surface_.showResultMessage("Finish! Your Score=" + std::to_string(totalScore_) + "\r" + "Password: " + code,
                               kCaption);
    // questionNo_ is now past the last prompt. Leaving game mode keeps keys from reaching judge()
    // until a new start resets it.
    gameMode_ = kModeNotGame;
    surface_.setLabelText(LabelId::Label1, kIdleTitle);
    surface_.setLabelText(LabelId::Label2, kCreditLine);
}

} // namespace tapspire
