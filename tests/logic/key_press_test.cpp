#include "game_fixture.h"

#include <sstream>

namespace tapspire::testing {
namespace {

using KeyPress = GameTest;

constexpr int kAllCodes = 65536;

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
        for (std::uint16_t key : {std::uint16_t{'A'}, std::uint16_t{'B'}})
            game.Form_KeyPress(key);
        surface.clearCalls();

        std::uint16_t after = code;
        game.Form_KeyPress(after);

        const std::uint16_t upper = isSmall(code) ? static_cast<std::uint16_t>(code - 32) : code;
        mismatches.check(code, "key variable", after, upper);
        if (code == kBackspace) {
            mismatches.check(code, "typed text", game.typedText(), std::string("A"));
            mismatches.check(code, "calls", surface.calls(), Calls{"Label2=A"});
        } else if (code == kEnter) {
            mismatches.check(code, "question", game.questionNo(), 1);
            mismatches.check(code, "Label3", surface.text(LabelId::Label3), std::string("Miss!"));
            mismatches.check(code, "typed text", game.typedText(), std::string());
            mismatches.check(code, "last call", surface.calls().empty() ? "" : surface.calls().back(),
                             std::string("Label2="));
        } else if (code == kSpace || isCapital(upper)) {
            const std::string typed = std::string("AB") + static_cast<char>(upper);
            mismatches.check(code, "typed text", game.typedText(), typed);
            mismatches.check(code, "calls", surface.calls(), Calls{"Label2=" + typed});
        } else {
            mismatches.check(code, "typed text", game.typedText(), std::string("AB"));
            mismatches.check(code, "calls", surface.calls(), Calls{});
        }
        if (code != kEnter)
            mismatches.check(code, "question", game.questionNo(), 0);
    }

    EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
}

class KeysOutsideAGame : public GameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeysOutsideAGame, LeaveTheVariableTheStateAndTheWindowAlone)
{
    const bool afterAFinish = GetParam();
    if (afterAFinish)
        playWholeGame();
    else
        game.Form_Load();
    const int question = game.questionNo();
    const std::int32_t score = game.totalScore();
    const std::string typed = game.typedText();
    const std::string label1 = surface.text(LabelId::Label1);
    const std::string label2 = surface.text(LabelId::Label2);
    const std::size_t messages = surface.messages().size();
    surface.clearCalls();
    Mismatches mismatches;

    for (int i = 0; i < kAllCodes; ++i) {
        const auto code = static_cast<std::uint16_t>(i);
        mismatches.check(code, "key variable", press(code), code);
    }

    EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
    EXPECT_TRUE(surface.calls().empty());
    EXPECT_EQ(surface.messages().size(), messages);
    EXPECT_EQ(game.gameMode(), "not game");
    EXPECT_EQ(game.questionNo(), question);
    EXPECT_EQ(game.totalScore(), score);
    EXPECT_EQ(game.typedText(), typed);
    EXPECT_EQ(surface.text(LabelId::Label1), label1);
    EXPECT_EQ(surface.text(LabelId::Label2), label2);
}

INSTANTIATE_TEST_SUITE_P(IdleWindow, KeysOutsideAGame, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("AfterAFinish") : std::string("BeforeStart");
                         });

TEST_F(KeyPress, EachAcceptedKeyShowsTheWholeTypedLine)
{
    loadAndStart();

    type("Go d");

    const Calls expected = {"Label2=G", "Label2=GO", "Label2=GO ", "Label2=GO D"};
    EXPECT_EQ(surface.calls(), expected);
    EXPECT_EQ(game.typedText(), "GO D");
}

TEST_F(KeyPress, BackspaceTakesBackTheLastCharacterOnly)
{
    loadAndStart();
    type("APX");
    surface.clearCalls();

    press(kBackspace);

    EXPECT_EQ(game.typedText(), "AP");
    EXPECT_EQ(surface.calls(), Calls{"Label2=AP"});
}

TEST_F(KeyPress, BackspaceOnAnEmptyLineOnlyRewritesTheEmptyLine)
{
    loadAndStart();

    press(kBackspace);
    press(kBackspace);

    EXPECT_EQ(game.typedText(), "");
    EXPECT_EQ(surface.calls(), (Calls{"Label2=", "Label2="}));
    EXPECT_EQ(game.questionNo(), 0);
}

TEST_F(KeyPress, CorrectedTypingIsJudgedByTheFinalLine)
{
    loadAndStart();

    type("APPLX");
    press(kBackspace);
    type("E");
    enter();

    EXPECT_EQ(surface.text(LabelId::Label3), "Get 2500Pts.");
    EXPECT_EQ(game.totalScore(), 2500);
}

} // namespace
} // namespace tapspire::testing
