#include "reachable_scores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tapspire {
namespace {

// The prompts are 302 characters long in all, each worth at most 500 points.
constexpr std::int32_t kMost = 302 * 500;

TEST(ReachableScores, MostAGameGivesIsEveryCharacterAtFullPoints)
{
    EXPECT_EQ(kMaxGameScore, kMost);
    EXPECT_TRUE(isReachableScore(kMost));
    EXPECT_FALSE(isReachableScore(kMost + 1));
}

TEST(ReachableScores, NothingBelowZeroOrAboveTheMost)
{
    for (const std::int64_t score : {-1LL, -1000LL, 151001LL, 999999LL, 1LL << 40})
        EXPECT_FALSE(isReachableScore(score)) << score;
}

// The shortest prompts have 5, 6 and 7 characters, so small totals are sums of those: 1-4 and 8
// cannot be made, while 5, 6, 7, 9 (a nine-letter prompt), 10 = 5+5 ... all can. Entering a
// prompt k points per character short of the full 500 takes k times its length off the most, so
// the totals just below the most mirror those just above zero.
TEST(ReachableScores, UnreachableTotalsAreTheSmallGapsAndTheirMirrorBelowTheMost)
{
    const std::vector<std::int32_t> gapsAboveZero = {1, 2, 3, 4, 8};
    std::vector<std::int32_t> expected = gapsAboveZero;
    for (auto it = gapsAboveZero.rbegin(); it != gapsAboveZero.rend(); ++it)
        expected.push_back(kMost - *it);

    std::vector<std::int32_t> unreachable;
    for (std::int32_t score = 0; score <= kMost; ++score) {
        if (!isReachableScore(score))
            unreachable.push_back(score);
    }

    EXPECT_EQ(unreachable, expected);
}

TEST(ReachableScores, ScoresOfSampleGamesAreReachable)
{
    // APPLE alone at 376 points per character (1234 ms), every other prompt missed.
    EXPECT_TRUE(isReachableScore(5 * 376));
    // Every prompt entered with 1 point per character left: one point per character typed.
    EXPECT_TRUE(isReachableScore(302));
    // A prompt of 5 and one of 6 characters at one point each.
    EXPECT_TRUE(isReachableScore(11));
}

} // namespace
} // namespace tapspire
