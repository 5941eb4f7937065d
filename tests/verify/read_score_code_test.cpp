/*
 * Checks that reading a score code gives back both the score and the right verdict. Hand-worked
 * codes pin the scheme itself, since a round trip through scoreCode and readScoreCode alone would
 * not notice a mistake the two share. Sweeps then cover the scores up to kMaxGameScore and a
 * sample above it, with isReachableScore supplying the expected verdict in the lower range. The
 * remaining tests spoil codes, by one digit or in their shape, and check the reason given for the
 * refusal.
 */
#include "score_code.h"

#include "reachable_scores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace tapspire {
namespace {

// Worked by hand from the scheme's constants: A = (thousands * 337 + 529) mod 1000,
// B = (below a thousand * 713 + 186) mod 1000, C = ((A + B) mod 97) * 10.
struct Golden {
    const char* code;
    CodeVerdict verdict;
    // Expected for refused codes too: an unreachable or too high score is still decoded and handed
    // back with its verdict.
    std::int32_t score;
};
// The groups stand in the order B, C, A, with A behind the fixed 18. For 12345, A = 12 * 337 + 529
// = 4573, so 573; B = 345 * 713 + 186 = 246171, so 171; their sum 744 leaves 65 mod 97, so C is
// 650.
const Golden kGoldenCodes[] = {
    {"TB-186-360-18529", CodeVerdict::Valid, 0},              // A 529, B 186, C 715 mod 97 = 36
    {"TB-626-370-18866", CodeVerdict::Valid, 1880},           // APPLE at 376 points a character
    {"TB-171-650-18573", CodeVerdict::Valid, 12345},
    {"TB-186-200-18416", CodeVerdict::Valid, 151000},         // the most: A = 51416 mod 1000
    {"TB-890-610-18529", CodeVerdict::Unreachable, 8},        // B = 5890 mod 1000
    {"TB-473-670-18079", CodeVerdict::Unreachable, 150999},   // the most less one
    {"TB-899-540-18416", CodeVerdict::AboveMaximum, 151001},  // the most plus one
    {"TB-473-830-18192", CodeVerdict::AboveMaximum, 999999},  // the largest a code can carry
};

void PrintTo(const Golden& golden, std::ostream* os)
{
    *os << golden.code;
}

class GoldenCode : public testing::TestWithParam<Golden> {};

TEST_P(GoldenCode, ReadsBackTheScoreAndVerdictWorkedOutByHand)
{
    const Golden& golden = GetParam();

    const CodeReading reading = readScoreCode(golden.code);

    EXPECT_EQ(reading.verdict, golden.verdict);
    EXPECT_EQ(reading.score, golden.score);
}

INSTANTIATE_TEST_SUITE_P(ByHand, GoldenCode, testing::ValuesIn(kGoldenCodes));

TEST(ReadScoreCode, EveryScoreAGameCanEndWithReadsBackFromItsCode)
{
    int reachable = 0;
    for (std::int32_t score = 0; score <= kMaxGameScore; ++score) {
        const CodeReading reading = readScoreCode(scoreCode(score));
        const CodeVerdict expected = isReachableScore(score) ? CodeVerdict::Valid : CodeVerdict::Unreachable;
        // ASSERT stops at the first wrong score; EXPECT could report a failure for each of 151001
        // scores.
        ASSERT_EQ(reading.verdict, expected) << score;
        ASSERT_EQ(reading.score, score);
        reachable += expected == CodeVerdict::Valid ? 1 : 0;
    }
    // Ties isReachableScore, which supplied the verdicts above, to a fixed number: of the 151001
    // totals from 0 to the most, ten cannot be made (1, 2, 3, 4, 8 and their mirrors), which
    // leaves 150991.
    EXPECT_EQ(reachable, kMaxGameScore + 1 - 10);
}

TEST(ReadScoreCode, ScoresAboveTheMostReadBackButAreRefused)
{
    // Steps of 7 keep the sweep short, and since 7 shares no factor with 1000, the part below a
    // thousand still takes every value.
    for (std::int32_t score = kMaxGameScore + 1; score < 1'000'000; score += 7) {
        const CodeReading reading = readScoreCode(scoreCode(score));
        ASSERT_EQ(reading.verdict, CodeVerdict::AboveMaximum) << score;
        ASSERT_EQ(reading.score, score);
    }
}

// Changing one digit of A or B moves A + B by 1 to 9 times a power of ten, never a multiple of
// the prime 97, so the check group always notices; a changed check digit notices itself.
TEST(ReadScoreCode, EverySingleDigitChangeIsCaughtByTheCheckGroup)
{
    for (const std::int32_t score : {0, 1880, 12345, 99999, 151000}) {
        const std::string code = scoreCode(score);
        // Positions 3-5 hold B, 7-9 the check group and 13-15 A. The fixed digits at 11 and 12 are
        // left out because changing them is a fault of shape, with another verdict.
        for (const std::size_t at : {3u, 4u, 5u, 7u, 8u, 9u, 13u, 14u, 15u}) {
            for (char digit = '0'; digit <= '9'; ++digit) {
                // Putting the same digit back would leave the code valid.
                if (digit == code[at])
                    continue;
                std::string altered = code;
                altered[at] = digit;
                // For score 0, turning A from 529 into 528 makes the sum 714, which calls for
                // check group 350 while the code still says 360.
                EXPECT_EQ(readScoreCode(altered).verdict, CodeVerdict::BadCheckGroup) << altered;
            }
        }
    }
}

struct BadInput {
    const char* what;
    // A std::string rather than a C string, so that a row can carry a NUL inside its code.
    std::string code;
    CodeVerdict verdict;
};

// Prints the label instead of the code, which may hold a newline, a NUL or bytes outside ASCII.
void PrintTo(const BadInput& bad, std::ostream* os)
{
    *os << bad.what;
}

class BadCode : public testing::TestWithParam<BadInput> {};

TEST_P(BadCode, IsRefusedForItsReason)
{
    const BadInput& bad = GetParam();

    const CodeReading reading = readScoreCode(bad.code);

    EXPECT_EQ(reading.verdict, bad.verdict) << bad.what;
}

// The explicit length 16 keeps the embedded NUL, which stands where the last digit belongs, so the
// length alone does not give it away. The full-width digit's literal is split because the hex
// escape would otherwise swallow the 8 and 6 after it.
const BadInput kBadInputs[] = {
    {"empty", "", CodeVerdict::BadShape},
    {"one character short", "TB-186-360-1852", CodeVerdict::BadShape},
    {"one character long", "TB-186-360-185290", CodeVerdict::BadShape},
    {"lower-case tag", "tb-186-360-18529", CodeVerdict::BadShape},
    {"mixed-case tag", "Tb-186-360-18529", CodeVerdict::BadShape},
    {"other letters", "TX-186-360-18529", CodeVerdict::BadShape},
    {"wrong fixed digits", "TB-186-360-17529", CodeVerdict::BadShape},
    {"underscore for a dash", "TB_186-360-18529", CodeVerdict::BadShape},
    {"space for a dash", "TB-186 360-18529", CodeVerdict::BadShape},
    {"letter among digits", "TB-18a-360-18529", CodeVerdict::BadShape},
    {"sign among digits", "TB-+86-360-18529", CodeVerdict::BadShape},
    {"leading space", " TB-186-360-18529", CodeVerdict::BadShape},
    {"trailing space", "TB-186-360-18529 ", CodeVerdict::BadShape},
    {"trailing newline", "TB-186-360-18529\n", CodeVerdict::BadShape},
    {"embedded NUL", std::string("TB-186-360-1852\0", 16), CodeVerdict::BadShape},
    {"full-width digit", "TB-\xef\xbc\x91" "86-360-18529", CodeVerdict::BadShape},
    {"group A changed", "TB-186-360-18528", CodeVerdict::BadCheckGroup},
    {"group B changed", "TB-187-360-18529", CodeVerdict::BadCheckGroup},
    {"check group changed", "TB-186-361-18529", CodeVerdict::BadCheckGroup},
    {"unreachable small score", "TB-890-610-18529", CodeVerdict::Unreachable},
    {"unreachable score below the most", "TB-473-670-18079", CodeVerdict::Unreachable},
    {"score above the most", "TB-899-540-18416", CodeVerdict::AboveMaximum},
};

INSTANTIATE_TEST_SUITE_P(Table, BadCode, testing::ValuesIn(kBadInputs));

} // namespace
} // namespace tapspire
