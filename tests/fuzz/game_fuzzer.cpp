// Drives GameState with an arbitrary stream of player and clock events and checks, after every
// single event, that the game's state is one the rules allow.
//
// Input format: a sequence of events, each one opcode byte (low 3 bits: kind, high 5 bits: a small
// argument) followed by the kind's payload. Bytes missing at the end of the input read as zero.
//   0 Key16   + 2 bytes: any 16-bit key code, little endian
//   1 Key8    + 1 byte:  a key code 0..255
//   2 Enter
//   3 Start
//   4 Timer1 tick
//   5 Clock   + 4 bytes: advance the clock by any 32-bit amount (wraps)
//   6 Step:   advance the clock by argument * 100 ms
//   7 Type:   type the text Label1 shows. Argument bit 0: lower case; bit 1: Enter afterwards;
//             bit 2: keep the typed line instead of backspacing it away first.

#include "FakeSurface.h"
#include "FakeTicks.h"
#include "GameState.h"
#include "score_code.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using tapspire::GameState;
using tapspire::LabelId;
using tapspire::scoreCode;
using tapspire::testing::FakeSurface;
using tapspire::testing::FakeTicks;

#define FUZZ_CHECK(cond)                                                                          \
    do {                                                                                          \
        if (!(cond)) {                                                                            \
            std::fprintf(stderr, "game_fuzzer: broken at line %d: %s\n", __LINE__, #cond);         \
            __builtin_trap();                                                                     \
        }                                                                                         \
    } while (false)

constexpr int kQuestions = 30;
constexpr std::uint16_t kBackspace = 8;
constexpr std::uint16_t kEnter = 13;
constexpr std::uint16_t kSpace = 32;

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }

    bool done() const { return pos_ >= size_; }

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    std::uint16_t u16()
    {
        const std::uint16_t lo = byte();
        return static_cast<std::uint16_t>(lo | (byte() << 8));
    }

    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= static_cast<std::uint32_t>(byte()) << shift;
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// What the rules say the game must hold, kept independently of GameState.
struct Expected {
    bool inGame = false;
    int entersSinceStart = 0;
    std::string typed;
    std::int32_t promptTick = 0;
    std::int32_t score = 0;
    std::size_t messages = 0;
};

class Harness {
public:
    Harness()
        : game_(surface_, ticks_)
    {
        surface_.setRecording(false);
        surface_.onResultMessage = [this] { ++messagesSeen_; };
        game_.Form_Load();
        checkInvariants();
    }

    void run(ByteReader& in)
    {
        while (!in.done()) {
            const std::uint8_t op = in.byte();
            const unsigned arg = op >> 3;
            switch (op & 7) {
            case 0: key(in.u16()); break;
            case 1: key(in.byte()); break;
            case 2: key(kEnter); break;
            case 3: start(); break;
            case 4: timer(); break;
            case 5: clock(in.u32()); break;
            case 6: clock(arg * 100u); break;
            case 7: typePrompt(arg); break;
            }
        }
    }

private:
    void checkInvariants()
    {
        const std::string& mode = game_.gameMode();
        FUZZ_CHECK(mode == "game" || mode == "not game");
        FUZZ_CHECK((mode == "game") == expected_.inGame);

        if (expected_.inGame) {
            const int q = game_.questionNo();
            FUZZ_CHECK(q >= 0 && q < kQuestions);
            FUZZ_CHECK(q == expected_.entersSinceStart);
            FUZZ_CHECK(game_.wordList().size() == static_cast<std::size_t>(kQuestions));
            FUZZ_CHECK(surface_.text(LabelId::Label1) == game_.wordList()[static_cast<std::size_t>(q)]);
            FUZZ_CHECK(surface_.text(LabelId::Label2) == game_.typedText());
            FUZZ_CHECK(game_.typedText() == expected_.typed);
            FUZZ_CHECK(game_.startTick() == expected_.promptTick);
        }

        FUZZ_CHECK(game_.totalScore() >= 0);
        FUZZ_CHECK(game_.totalScore() >= scoreFloor_);
        FUZZ_CHECK(game_.totalScore() == expected_.score);
        scoreFloor_ = game_.totalScore();

        FUZZ_CHECK(surface_.messages().size() == expected_.messages);
        FUZZ_CHECK(messagesSeen_ == expected_.messages);
    }

    void start()
    {
        game_.mnuStart_Click();
        expected_.inGame = true;
        expected_.entersSinceStart = 0;
        expected_.typed.clear();
        expected_.promptTick = ticks_.GetTickCount();
        expected_.score = 0;
        scoreFloor_ = 0;
        checkInvariants();
    }

    void timer()
    {
        game_.Timer1_Timer();
        FUZZ_CHECK(!surface_.label3Visible());
        FUZZ_CHECK(!surface_.timer1Enabled());
        checkInvariants();
    }

    void clock(std::uint32_t ms)
    {
        ticks_.advance(ms);
        checkInvariants();
    }

    void key(std::uint16_t code)
    {
        std::uint16_t keyAscii = code;
        const bool wasInGame = expected_.inGame;
        const std::string typedBefore = game_.typedText();
        if (wasInGame)
            expectKey(code);
        game_.Form_KeyPress(keyAscii);
        if (!wasInGame)
            FUZZ_CHECK(game_.typedText() == typedBefore);

        if (wasInGame && code >= 'a' && code <= 'z')
            FUZZ_CHECK(keyAscii == code - ('a' - 'A'));
        else
            FUZZ_CHECK(keyAscii == code);
        if (wasInGame && code == kEnter)
            checkJudgement();
        checkInvariants();
    }

    void expectKey(std::uint16_t code)
    {
        const std::uint16_t upper = (code >= 'a' && code <= 'z') ? static_cast<std::uint16_t>(code - ('a' - 'A')) : code;
        if (upper == kBackspace) {
            if (!expected_.typed.empty())
                expected_.typed.pop_back();
        } else if (upper == kEnter) {
            expectEnter();
        } else if (upper == kSpace || (upper >= 'A' && upper <= 'Z')) {
            expected_.typed.push_back(static_cast<char>(upper));
        }
    }

    void expectEnter()
    {
        const std::string& prompt = game_.wordList()[static_cast<std::size_t>(expected_.entersSinceStart)];
        expectedFlash_ = "Miss!";
        if (expected_.typed == prompt) {
            // A character earns one point for every full 10 ms left of the 5000 ms budget. The
            // counter wraps at 32 bits, so the time since the prompt is taken modulo 2^32.
            const std::int64_t sincePosed =
                (static_cast<std::int64_t>(ticks_.GetTickCount()) - expected_.promptTick) & 0xFFFFFFFF;
            std::int64_t fullTensLeft = 0;
            for (std::int64_t left = 5000 - sincePosed; left >= 10; left -= 10)
                ++fullTensLeft;
            const std::int64_t points = fullTensLeft * static_cast<std::int64_t>(prompt.size());
            expected_.score += static_cast<std::int32_t>(points);
            expectedFlash_ = "Get " + std::to_string(points) + "Pts.";
        }

        ++expected_.entersSinceStart;
        expected_.typed.clear();
        if (expected_.entersSinceStart == kQuestions) {
            expected_.inGame = false;
            ++expected_.messages;
        } else {
            expected_.promptTick = ticks_.GetTickCount();
        }
    }

    void checkJudgement()
    {
        FUZZ_CHECK(surface_.text(LabelId::Label3) == expectedFlash_);
        if (expected_.inGame) {
            FUZZ_CHECK(surface_.label3Visible());
            FUZZ_CHECK(surface_.timer1Enabled());
            return;
        }
        FUZZ_CHECK(!surface_.messages().empty());
        const FakeSurface::Message& message = surface_.messages().back();
        const std::string score = std::to_string(expected_.score);
        FUZZ_CHECK(message.text.find(score) != std::string::npos);
        FUZZ_CHECK(message.text.find(scoreCode(expected_.score)) != std::string::npos);
        FUZZ_CHECK(message.title == surface_.caption());
    }

    void typePrompt(unsigned arg)
    {
        const bool lowerCase = (arg & 1u) != 0;
        const bool thenEnter = (arg & 2u) != 0;
        const bool keepLine = (arg & 4u) != 0;

        if (!keepLine) {
            for (std::size_t n = game_.typedText().size(); n > 0; --n)
                key(kBackspace);
        }
        // Outside a game this types the idle title, which must be ignored key by key.
        const std::string prompt = surface_.text(LabelId::Label1);
        for (const char c : prompt) {
            auto code = static_cast<std::uint16_t>(static_cast<unsigned char>(c));
            if (lowerCase && code >= 'A' && code <= 'Z')
                code = static_cast<std::uint16_t>(code + ('a' - 'A'));
            key(code);
        }
        if (thenEnter)
            key(kEnter);
    }

    FakeSurface surface_;
    FakeTicks ticks_;
    GameState game_;
    Expected expected_;
    std::int32_t scoreFloor_ = 0;
    std::size_t messagesSeen_ = 0;
    std::string expectedFlash_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    Harness harness;
    harness.run(in);
    return 0;
}
