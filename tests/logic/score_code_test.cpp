/*
 * Pins down the text code that stands for a score: its shape, its check group, a table of known
 * codes and the way back to the score. A score is split into floored thousands and the rest below
 * a thousand; each part becomes a three-digit group, and a check group is derived from both.
 * groupsOf and hasCodeShape take a code apart for the tests, and manyScores supplies the inputs
 * for the tests that must hold over the whole 32-bit range.
 */
#include "score_code.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tapspire {
namespace {

// The scheme is part of the program's promise: a code written down from one build must decode
// the same in every later one. These are the only places the fixed numbers appear; the golden
// codes were worked out by hand from the scheme's rules and constants.
namespace fixed_scheme {
// The remainder is at most 96, so the check group is at most 960 and fits in three digits with a 0
// at the end.
constexpr int kCheckModulus = 97;
constexpr int kCheckFactor = 10;

struct Golden {
    std::int32_t score;
    const char* code;
};
// For score 0 the groups are 186 and 529; their sum 715 leaves 36 modulo 97, which gives 360. The
// codes of -1 and 999999 are equal, so a code by itself does not tell those two apart.
const Golden kGoldenCodes[] = {
    {0, "TB-186-360-18529"},
    {999, "TB-473-320-18529"},
    {1000, "TB-186-820-18866"},
    {1880, "TB-626-370-18866"},
    {12345, "TB-171-650-18573"},
    {999999, "TB-473-830-18192"},
    {-1, "TB-473-830-18192"},
    {std::numeric_limits<std::int32_t>::max(), "TB-497-210-18300"},
    {std::numeric_limits<std::int32_t>::min(), "TB-162-010-18421"},
    // Groups below 100 keep their leading zeros.
    {478, "TB-000-440-18529"},
    {917, "TB-007-510-18529"},
    {112, "TB-042-860-18529"},
    {583000, "TB-186-890-18000"},
    {494000, "TB-186-960-18007"},
    {49000, "TB-186-340-18042"},
    // Totals of whole games: every prompt at once; the last after 1234 ms; the last missed.
    {151000, "TB-186-200-18416"},
    {149264, "TB-418-930-18742"},
    {144000, "TB-186-490-18057"},
};
} // namespace fixed_scheme

// The printed order differs from the order here: b comes first, then c, and a stands last, behind
// the fixed 18.
struct Groups {
    int a; // thousands
    int b; // below a thousand
    int c; // check
};

// Expects a code of the right shape. std::stoi reads in base 10, so leading zeros do no harm:
// "007" gives 7 and "042" gives 42.
Groups groupsOf(const std::string& code)
{
    return {std::stoi(code.substr(13, 3)), std::stoi(code.substr(3, 3)), std::stoi(code.substr(7, 3))};
}

bool hasCodeShape(const std::string& code)
{
    // The length is tested first, so that the indexing and substr calls after it stay within the
    // string.
    if (code.size() != 16 || code.substr(0, 3) != "TB-" || code[6] != '-' || code.substr(10, 3) != "-18")
        return false;
    for (const std::size_t i : {3u, 4u, 5u, 7u, 8u, 9u, 13u, 14u, 15u}) {
        // The cast is needed because std::isdigit is undefined for negative char values.
        if (std::isdigit(static_cast<unsigned char>(code[i])) == 0)
            return false;
    }
    return true;
}

// Mixes a dense run around zero, where the sign and the thousands change, with strides past a
// million, seeded random values from the full range and both extremes. The stride of 97 shares no
// factor with 1000, so it visits all possible remainders below a thousand.
std::vector<std::int32_t> manyScores()
{
    std::vector<std::int32_t> scores;
    for (std::int32_t s = -2000; s <= 3000; ++s)
        scores.push_back(s);
    for (std::int32_t s = 3001; s < 1'100'000; s += 97)
        scores.push_back(s);
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    for (int i = 0; i < 5000; ++i)
        scores.push_back(any(rng));
    scores.push_back(std::numeric_limits<std::int32_t>::max());
    scores.push_back(std::numeric_limits<std::int32_t>::min());
    return scores;
}

TEST(ScoreCode, HasTheFixedShapeForEveryScore)
{
    for (const std::int32_t score : manyScores()) {
        const std::string code = scoreCode(score);
        ASSERT_TRUE(hasCodeShape(code)) << score << " -> " << code;
    }
}

TEST(ScoreCode, CheckGroupFollowsFromTheOtherTwo)
{
    for (const std::int32_t score : manyScores()) {
        const Groups g = groupsOf(scoreCode(score));
        // The operators run from left to right, so the remainder is taken before the
        // multiplication.
        ASSERT_EQ(g.c, (g.a + g.b) % fixed_scheme::kCheckModulus * fixed_scheme::kCheckFactor) << score;
    }
}

TEST(ScoreCode, MatchesTheCodesEarlierBuildsWrote)
{
    for (const auto& golden : fixed_scheme::kGoldenCodes)
        EXPECT_EQ(scoreCode(golden.score), golden.code) << golden.score;
}

TEST(ScoreCode, EachGroupDependsOnlyOnItsOwnPartOfTheScore)
{
    // Scores below 1000 share group A; scores a multiple of 1000 apart share group B.
    EXPECT_EQ(groupsOf(scoreCode(0)).a, groupsOf(scoreCode(999)).a);
    EXPECT_NE(groupsOf(scoreCode(999)).a, groupsOf(scoreCode(1000)).a);
    EXPECT_EQ(groupsOf(scoreCode(1000)).b, groupsOf(scoreCode(0)).b);
    EXPECT_NE(groupsOf(scoreCode(1000)).b, groupsOf(scoreCode(999)).b);

    for (std::int32_t hi = 0; hi < 1000; hi += 7) {
        // The code of the round thousand is the reference; adding anything from 1 to 999 must
        // leave this group as it is.
        const int a = groupsOf(scoreCode(hi * 1000)).a;
        for (const std::int32_t lo : {1, 9, 10, 99, 100, 500, 998, 999})
            ASSERT_EQ(groupsOf(scoreCode(hi * 1000 + lo)).a, a) << hi << " thousand and " << lo;
    }
    for (std::int32_t lo = 0; lo < 1000; lo += 7) {
        const int b = groupsOf(scoreCode(lo)).b;
        // The largest product still fits in 32 bits: 2000000 x 1000 + 994 is 2000000994.
        for (const std::int32_t hi : {1, 2, 10, 99, 500, 999, 1000, 2000000})
            ASSERT_EQ(groupsOf(scoreCode(hi * 1000 + lo)).b, b) << hi << " thousand and " << lo;
    }
}

// Plain C++ division would give 0 and -1 for a score of -1. Flooring gives -1 and 999 instead, and
// -1001 becomes -2 and 999, so it shares the units group of -1 but not its thousands group.
TEST(ScoreCode, NegativeScoresSplitWithFlooredThousands)
{
    // -1 is one thousand below zero plus 999.
    const Groups minusOne = groupsOf(scoreCode(-1));
    EXPECT_EQ(minusOne.b, groupsOf(scoreCode(999)).b);
    EXPECT_EQ(minusOne.a, groupsOf(scoreCode(-1000)).a);
    EXPECT_NE(minusOne.a, groupsOf(scoreCode(0)).a);
    EXPECT_EQ(groupsOf(scoreCode(-1001)).b, groupsOf(scoreCode(999)).b);
    EXPECT_NE(groupsOf(scoreCode(-1001)).a, minusOne.a);
}

TEST(ScoreCode, EachGroupTakesEveryThreeDigitValueExactlyOnce)
{
    std::set<std::string> units;
    std::set<std::string> thousands;
    for (std::int32_t n = 0; n < 1000; ++n) {
        units.insert(scoreCode(n).substr(3, 3));
        thousands.insert(scoreCode(n * 1000).substr(13, 3));
    }

    // A thousand inputs with a thousand different three-digit results leave no value out and none
    // used twice.
    EXPECT_EQ(units.size(), 1000u);
    EXPECT_EQ(thousands.size(), 1000u);
    // Every value shows up, so short values must be padded with leading zeros.
    EXPECT_TRUE(units.count("000") == 1 && units.count("007") == 1 && units.count("042") == 1);
    EXPECT_TRUE(thousands.count("000") == 1 && thousands.count("009") == 1 && thousands.count("080") == 1);
}

TEST(ScoreCode, EveryScoreBelowAMillionCanBeReadBackFromItsCode)
{
    // The reverse tables are built from scoreCode itself. Had two inputs shared a group, the later
    // one would overwrite the earlier and the size checks below would fail.
    std::map<int, std::int32_t> unitsOf;
    std::map<int, std::int32_t> thousandsOf;
    for (std::int32_t n = 0; n < 1000; ++n) {
        unitsOf[groupsOf(scoreCode(n)).b] = n;
        thousandsOf[groupsOf(scoreCode(n * 1000)).a] = n;
    }
    ASSERT_EQ(unitsOf.size(), 1000u);
    ASSERT_EQ(thousandsOf.size(), 1000u);

    std::vector<std::int32_t> scores = {0, 1, 999, 1000, 1001, 151000, 999000, 999999};
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> belowAMillion(0, 999'999);
    for (int i = 0; i < 20000; ++i)
        scores.push_back(belowAMillion(rng));

    for (const std::int32_t score : scores) {
        const Groups g = groupsOf(scoreCode(score));
        // 151000, for example, comes back as 151 x 1000 + 0. The scores stay below a million
        // because the tables hold thousands from 0 to 999.
        ASSERT_EQ(thousandsOf.at(g.a) * 1000 + unitsOf.at(g.b), score);
    }
}

} // namespace
} // namespace tapspire
