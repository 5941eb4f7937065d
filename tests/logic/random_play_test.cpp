/*
 * Plays a long pseudo-random session against the real game logic on a faked window and clock, and
 * checks its rules after each event. RandomPlayer::step picks an event; key presses go through
 * pressChecked, which compares the state before and after one key, and checkAfterEvent then tests
 * what must hold whatever happened. A broken rule travels back as a text, with "" meaning all is
 * well, and the test stops at the first one. The counters of hits and finished games show
 * afterwards that the session got far enough to mean something.
 */
#include "game_fixture.h"

#include "score_code.h"

#include <limits>
#include <random>
#include <regex>

namespace tapspire::testing {
namespace {

// A fixed seed makes a failure repeatable with the same standard library. The output of mt19937 is
// standardised but that of uniform_int_distribution is not, so another library may play a
// different session.
constexpr std::uint32_t kSeed = 0x7A95u;
constexpr int kEvents = 200'000;

class RandomPlayer {
public:
    RandomPlayer()
        : game_(surface_, ticks_)
        , credit_(kCreditLine)
    {
        // With recording off, messages() must still grow, because pressChecked looks for one more
        // message at a finish.
        surface_.setRecording(false);
        game_.Form_Load();
    }

    // Plays one random event, says what it was in `description`, and returns the broken rule or "".
    std::string step(std::string& description)
    {
        // Taken before anything happens, since checkAfterEvent measures the score and the messages
        // against it.
        before_ = Snapshot{game_.totalScore(), surface_.messages().size()};
        enters_ = 0;
        started_ = false;

        // The ranges are weights in thousandths: 300 for a random key, 150 for Enter, 2 for a
        // start. Enters come about every 7 events, so the 30 of a whole game take some 200, while
        // a start cuts in about once in 500. Many games therefore reach their end.
        const int pick = std::uniform_int_distribution<int>(0, 999)(rng_);
        if (pick < 300) {
            // Half of the keys come from the first 128 codes; over the full range a letter or a
            // space would hardly ever turn up.
            const bool anyCode = coin();
            const auto code = static_cast<std::uint16_t>(
                std::uniform_int_distribution<int>(0, anyCode ? 0xFFFF : 0x7F)(rng_));
            description = "key " + std::to_string(code);
            if (std::string error = pressChecked(code); !error.empty())
                return error;
        } else if (pick < 450) {
            description = "enter";
            if (std::string error = pressChecked(kEnter); !error.empty())
                return error;
        } else if (pick < 560) {
            description = "type the prompt";
            // Without the clearing, leftover characters stay in front of the prompt and a
            // following Enter is a miss, which is wanted some of the time.
            if (coin()) {
                description += " on a cleared line";
                // The mode is tested too, because outside a game Backspace leaves the line alone
                // and the loop would not end.
                while (!game_.typedText().empty() && game_.gameMode() == "game") {
                    if (std::string error = pressChecked(kBackspace); !error.empty())
                        return error;
                }
            }
            // A copy, so the loop does not depend on the label while keys are pressed. Outside a
            // game this is the idle title, whose characters must then be ignored. No Enter is sent
            // here; a hit needs one from a later event.
            const std::string prompt = surface_.text(LabelId::Label1);
            for (const char c : prompt) {
                const bool small = c >= 'A' && c <= 'Z' && coin();
                if (std::string error = pressChecked(static_cast<std::uint16_t>(small ? c + 32 : c)); !error.empty())
                    return error;
            }
        } else if (pick < 600) {
            description = "backspace";
            if (std::string error = pressChecked(kBackspace); !error.empty())
                return error;
        } else if (pick < 602) {
            description = "start";
            game_.mnuStart_Click();
            // Tells checkAfterEvent that the score may drop to 0 and that the count of Enters
            // begins again.
            started_ = true;
        } else if (pick < 700) {
            description = "timer";
            game_.Timer1_Timer();
            if (surface_.label3Visible() || surface_.timer1Enabled())
                return "the timer left Label3 shown or itself running";
        } else if (pick < 850) {
            description = "wait a little";
            ticks_.advance(std::uniform_int_distribution<std::uint32_t>(0, 1500)(rng_));
        } else if (pick < 900) {
            description = "wait long";
            // Reaches well beyond the 5000 ms budget, so hits worth 0 points occur as well.
            ticks_.advance(std::uniform_int_distribution<std::uint32_t>(0, 12000)(rng_));
        } else if (pick < 950) {
            description = "clock jumps anywhere";
            // The counter may also jump backwards; the bounds on a gain in pressChecked must hold
            // even then.
            ticks_.set(static_cast<std::int32_t>(rng_()));
        } else {
            description = "clock jumps near a wrap";
            // Lands up to 6000 ms before the step from the largest value to the smallest, or
            // before the step from -1 to 0, so that later waits can cross it.
            const auto below = std::uniform_int_distribution<std::int32_t>(0, 6000)(rng_);
            ticks_.set(coin() ? std::numeric_limits<std::int32_t>::max() - below : -1 - below);
        }
        return checkAfterEvent();
    }

    struct Stats {
        int hits = 0;
        int scoringHits = 0;
        int finishedGames = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    struct Snapshot {
        std::int32_t score;
        std::size_t messages;
    };

    bool coin() { return (rng_() & 1u) != 0; }

    std::string pressChecked(std::uint16_t code)
    {
        // Everything is copied before the key is sent, because an Enter empties the line, replaces
        // the prompt and may end the game.
        const bool inGame = game_.gameMode() == "game";
        const std::string prompt = surface_.text(LabelId::Label1);
        const std::string typed = game_.typedText();
        const std::int32_t score = game_.totalScore();
        const std::size_t messages = surface_.messages().size();
        std::uint16_t variable = code;

        game_.Form_KeyPress(variable);

        const bool small = code >= 'a' && code <= 'z';
        const std::uint16_t expected = inGame && small ? static_cast<std::uint16_t>(code - 32) : code;
        if (variable != expected)
            return "key variable became " + std::to_string(variable);
        if (!inGame) {
            if (game_.gameMode() != "not game" || surface_.messages().size() != messages || game_.totalScore() != score
                || game_.typedText() != typed)
                return "a key changed the game outside play";
            return {};
        }
        // Other keys need no more here; checkAfterEvent compares the line with Label2 once the
        // event is over.
        if (code != kEnter)
            return {};

        ++entersSinceStart_;
        ++enters_;
        const bool hit = typed == prompt;
        const std::int32_t gained = game_.totalScore() - score;
        const std::string label3 = surface_.text(LabelId::Label3);
        if (hit) {
            // 500 points per character is the most a prompt can give, so a 9-letter prompt allows
            // 4500. A gain of 0 is still a hit if the time ran out.
            const auto most = static_cast<std::int32_t>(500 * prompt.size());
            if (label3 != "Get " + std::to_string(gained) + "Pts." || gained < 0 || gained > most)
                return "a hit gained " + std::to_string(gained) + " and showed " + label3;
            ++stats_.hits;
            if (gained > 0)
                ++stats_.scoringHits;
        } else if (label3 != "Miss!" || gained != 0) {
            return "a miss gained " + std::to_string(gained) + " and showed " + label3;
        }

        // Hits and misses both count. After the finish the counter stays at kQuestions until a
        // start, as keys outside a game return above.
        const bool finished = entersSinceStart_ == kQuestions;
        if (finished) {
            ++stats_.finishedGames;
            if (game_.gameMode() != "not game" || surface_.messages().size() != messages + 1)
                return "the 30th Enter did not finish the game";
            if (std::string error = checkResultMessage(surface_.messages().back().text, game_.totalScore());
                !error.empty())
                return error;
        } else {
            if (game_.gameMode() != "game" || surface_.messages().size() != messages)
                return "Enter " + std::to_string(entersSinceStart_) + " ended the game";
            if (game_.startTick() != ticks_.GetTickCount())
                return "the next prompt's clock did not start at the Enter";
        }
        return {};
    }

    // The message reads "Finish! Your Score=", the total, a carriage return, "Password: " and a
    // code that reads back as that very total.
    static std::string checkResultMessage(const std::string& text, std::int32_t total)
    {
        // Static, so the pattern is compiled once and not for each finished game. The total must
        // have no sign and no leading zeros.
        static const std::regex shape(
            "Finish! Your Score=(0|[1-9][0-9]*)\rPassword: (TB-[0-9]{3}-[0-9]{3}-18[0-9]{3})");
        // The match holds iterators into the text, so the text must stay alive while the parts are
        // read.
        std::smatch parts;
        if (!std::regex_match(text, parts, shape))
            return "result message of the wrong shape: " + text;
        if (parts[1] != std::to_string(total))
            return "result message shows " + parts[1].str() + " for a total of " + std::to_string(total);
        const CodeReading reading = readScoreCode(parts[2].str());
        if (reading.verdict != CodeVerdict::Valid || reading.score != total)
            return "code " + parts[2].str() + " reads back as " + std::to_string(reading.score) + " (verdict "
                   + std::to_string(static_cast<int>(reading.verdict)) + ")";
        return {};
    }

    std::string checkAfterEvent()
    {
        const std::string& mode = game_.gameMode();
        if (mode != "game" && mode != "not game")
            return "game mode is '" + mode + "'";
        // Has to come before the question check below, which expects question 0 right after a
        // start.
        if (started_)
            entersSinceStart_ = 0;

        const std::int32_t score = game_.totalScore();
        if (score < 0)
            return "negative score";
        if (!started_ && score < before_.score)
            return "score fell from " + std::to_string(before_.score) + " to " + std::to_string(score);
        if (started_ && score != 0)
            return "a start left the score at " + std::to_string(score);
        if (surface_.text(LabelId::Label4) != scoreLine(score))
            return "Label4 shows " + surface_.text(LabelId::Label4);
        // A message is allowed only in an event with an Enter pressed during play; a random key
        // with that code counts too.
        if (surface_.messages().size() != before_.messages && enters_ == 0)
            return "a result message without an Enter";

        if (mode == "game") {
            const int q = game_.questionNo();
            if (q < 0 || q >= kQuestions)
                return "question number " + std::to_string(q);
            // An Enter moves on by one prompt whether it hit or missed, so the question number
            // equals the Enters since the start.
            if (q != entersSinceStart_)
                return "question " + std::to_string(q) + " after " + std::to_string(entersSinceStart_) + " Enters";
            if (surface_.text(LabelId::Label1) != game_.wordList()[static_cast<std::size_t>(q)])
                return "Label1 shows " + surface_.text(LabelId::Label1);
            if (surface_.text(LabelId::Label2) != game_.typedText())
                return "Label2 shows '" + surface_.text(LabelId::Label2) + "' but the line is '" + game_.typedText()
                       + "'";
        } else {
            if (surface_.text(LabelId::Label1) != kIdleTitle || surface_.text(LabelId::Label2) != credit_)
                return "idle texts are '" + surface_.text(LabelId::Label1) + "' / '" + surface_.text(LabelId::Label2)
                       + "'";
        }
        return {};
    }

    // Members are built in this order, and the game takes the surface and the ticks, so those two
    // must stay above it.
    FakeSurface surface_;
    FakeTicks ticks_;
    GameState game_;
    std::string credit_;
    std::mt19937 rng_{kSeed};

    Snapshot before_{};
    Stats stats_;
    // Runs across events, while the two members after it are reset by each step.
    int entersSinceStart_ = 0;
    int enters_ = 0;
    bool started_ = false;
};

TEST(RandomPlay, RulesHoldAfterEveryEventOfALongSeededSession)
{
    RandomPlayer player;
    std::string description;

    for (int i = 0; i < kEvents; ++i) {
        const std::string error = player.step(description);
        // Stops at the first broken rule, since later events would only build on a bad state.
        // Seed, index and description are enough to find the event again.
        ASSERT_EQ(error, "") << "seed " << kSeed << ", event " << i << ": " << description;
    }

    ::testing::Test::RecordProperty("finished_games", player.stats().finishedGames);
    ::testing::Test::RecordProperty("hits", player.stats().hits);
    ::testing::Test::RecordProperty("scoring_hits", player.stats().scoringHits);
    // The session must actually reach the interesting paths, not just wander in the idle window.
    EXPECT_GT(player.stats().finishedGames, 50);
    EXPECT_GT(player.stats().scoringHits, 500);
    // Holds only if some hits scored nothing, which shows that the expired budget was reached too.
    EXPECT_GT(player.stats().hits, player.stats().scoringHits);
}

} // namespace
} // namespace tapspire::testing
