// The order in which each operation writes the feedback (Label3), the prompt (Label1) and the
// result message: a screen reader hears every prompt together with the feedback written ahead of
// it, so swapping those writes would change what a player who listens is told.

#include "game_fixture.h"

#include <functional>
#include <ostream>

namespace tapspire::testing {
namespace {

using Writes = std::vector<std::string>;

// Matched as a whole entry, unlike the labels, so the expected lists fix where the message falls
// among the other writes.
const std::string kMessage = FakeSurface::kMessageWrite;

// Builds an expected entry for a write to Label1. The prefix has to stay the one announcedWrites
// filters by, or the expected and recorded lists could never agree.
std::string label1(std::string_view text)
{
    return "Label1=" + std::string(text);
}

std::string label3(std::string_view text)
{
    return "Label3=" + std::string(text);
}

// The writes a listener's announcements are made from, in the order they happened.
Writes announcedWrites(const Writes& all)
{
    Writes kept;
    for (const std::string& write : all) {
        // Order and repeats are kept, while writes to other controls drop out, so a case need not
        // list them. The equals sign is part of the prefix, so a longer name that merely begins
        // with Label1 does not slip in.
        if (write.starts_with("Label1=") || write.starts_with("Label3=") || write == kMessage)
            kept.push_back(write);
    }
    return kept;
}

// Declared ahead because OrderCase holds steps that take the fixture, while the fixture takes
// OrderCase as its parameter; a reference in the signature is enough to break the circle.
class WriteOrder;
using Step = std::function<void(WriteOrder&)>;

struct OrderCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    Step before; // brings the game to the moment of the action; its writes are not looked at
    // Called without a check, unlike `before`, so it must not be null: an empty std::function
    // throws when called.
    Step action;
    Writes expected;
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

// The steps are free functions and lambdas, not members, so they reach only public names; the
// accessors and using-declarations open up what they need.
class WriteOrder : public GameTest, public ::testing::WithParamInterface<OrderCase> {
public:
    FakeTicks& clock() { return ticks; }
    GameState& gameState() { return game; }
    using GameTest::answerCurrentPrompt;
    using GameTest::enter;
    using GameTest::loadAndStart;
    using GameTest::playUpToLastPrompt;
    using GameTest::playWholeGame;
    using GameTest::press;
    using GameTest::type;
};

void load(WriteOrder& t) { t.gameState().Form_Load(); }
void start(WriteOrder& t) { t.gameState().mnuStart_Click(); }
void loadAndStart(WriteOrder& t) { t.loadAndStart(); }
void enter(WriteOrder& t) { t.enter(); }

TEST_P(WriteOrder, FeedbackComesAheadOfThePromptOrResultItBelongsTo)
{
    const OrderCase& c = GetParam();
    if (c.before)
        c.before(*this);
    // Without this the idle title written while loading would head the list of every case that
    // loads first.
    surface.clearWrites();

    c.action(*this);

    // Compares whole lists, so a missing, extra or repeated write fails just as a swapped one
    // does.
    EXPECT_EQ(announcedWrites(surface.writes()), c.expected);
}

// Points worked out by hand: 1234 ms leave 3766 ms, 376 points per character of APPLE; an
// instant answer earns 500 per character, 14 characters in the last prompt.
INSTANTIATE_TEST_SUITE_P(
    Operations, WriteOrder,
    ::testing::Values(
        OrderCase{"LoadShowsTheIdleTitleWithoutFeedback", nullptr, load, {label1(kIdleTitle)}},
        OrderCase{"StartEmptiesTheFeedbackThenPosesTheFirstPrompt", load, start, {label3(""), label1("APPLE")}},
        OrderCase{"RestartDuringAGameDoesTheSame",
                  [](WriteOrder& t) {
                      t.loadAndStart();
                      t.answerCurrentPrompt();
                      // Takes the game past APPLE, so the APPLE expected after the restart is a
                      // return to the first prompt.
                      t.enter();
                  },
                  start,
                  {label3(""), label1("APPLE")}},
        OrderCase{"StartAfterAFinishedGameDoesTheSame",
                  [](WriteOrder& t) { t.playWholeGame(); },
                  start,
                  {label3(""), label1("APPLE")}},
        OrderCase{"AHitWritesItsPointsThenTheNextPrompt",
                  [](WriteOrder& t) {
                      t.loadAndStart();
                      // Moved after the start, so the time counts against APPLE: 3766 / 10 drops
                      // the remainder to give 376, and 5 * 376 = 1880.
                      t.clock().advance(1234);
                      t.type("apple");
                  },
                  enter,
                  {label3("Get 1880Pts."), label1("ORANGE")}},
        OrderCase{"AMissWritesMissThenTheNextPrompt",
                  [](WriteOrder& t) {
                      t.loadAndStart();
                      // One letter short of APPLE, so Enter counts it as a miss.
                      t.type("APPL");
                  },
                  enter,
                  {label3("Miss!"), label1("ORANGE")}},
        OrderCase{"ASecondMissInARowWritesMissAgain",
                  [](WriteOrder& t) {
                      t.loadAndStart();
                      // Enter with nothing typed uses up APPLE as a miss; the action then uses up
                      // ORANGE. The feedback must be written again although its text has not
                      // changed.
                      t.enter();
                  },
                  enter,
                  {label3("Miss!"), label1("BLUEBERRY")}},
        OrderCase{"AHitOnTheLastPromptWritesItsPointsThenTheResultThenTheIdleTitle",
                  [](WriteOrder& t) {
                      t.playUpToLastPrompt();
                      // The space counts as a character: 8 + 1 + 5 = 14, and 14 * 500 = 7000.
                      t.type("TAPSPIRE BLITZ");
                  },
                  enter,
                  {label3("Get 7000Pts."), kMessage, label1(kIdleTitle)}},
        OrderCase{"AMissOnTheLastPromptWritesMissThenTheResultThenTheIdleTitle",
                  [](WriteOrder& t) { t.playUpToLastPrompt(); },
                  enter,
                  {label3("Miss!"), kMessage, label1(kIdleTitle)}},
        OrderCase{"TypingWritesNeither", loadAndStart,
                  [](WriteOrder& t) {
                      t.type("AP pl3.");
                      t.press(kBackspace);
                  },
                  {}},
        OrderCase{"TheFlashEndingWritesNeither",
                  [](WriteOrder& t) {
                      t.loadAndStart();
                      // The flash follows an answer, so one is given here; the action then calls
                      // the timer's handler directly instead of waiting for it.
                      t.enter();
                  },
                  [](WriteOrder& t) { t.gameState().Timer1_Timer(); },
                  {}},
        OrderCase{"EnterOnTheIdleScreenWritesNeither", load, enter, {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

using WholeGameWriteOrder = GameTest;

TEST_F(WholeGameWriteOrder, EveryEnterWritesItsFeedbackJustAheadOfWhatFollowsIt)
{
    loadAndStart();
    for (int question = 0; question < kQuestions; ++question) {
        const Prompt& prompt = kPrompts[static_cast<std::size_t>(question)];
        SCOPED_TRACE(prompt.text);
        // Hits and misses take turns; a hit after 10 ms earns 499 points per character.
        const bool hit = question % 2 == 0;
        // Runs on every question, yet the expected rate stays at 499. That holds only if each
        // prompt is timed from its own start: counted from the start of the game, the third would
        // earn 497.
        ticks.advance(10);
        type(hit ? prompt.text : "NOT IT");
        // Cleared after the typing, so the list holds only what Enter itself writes.
        surface.clearWrites();

        enter();

        const std::string feedback =
            hit ? "Get " + std::to_string(499 * prompt.length) + "Pts." : std::string("Miss!");
        // The bound also keeps the index inside kPrompts: the last question has no successor, and
        // the result and idle title take its place.
        const Writes expected = question + 1 < kQuestions
                                    ? Writes{label3(feedback), label1(kPrompts[static_cast<std::size_t>(question + 1)].text)}
                                    : Writes{label3(feedback), kMessage, label1(kIdleTitle)};
        EXPECT_EQ(announcedWrites(surface.writes()), expected);
    }
}

} // namespace
} // namespace tapspire::testing
