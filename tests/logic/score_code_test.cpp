#include "score_code.h"

#include <gtest/gtest.h>

namespace tapspire {
namespace {

TEST(ScoreCode, HasSixteenCharacters)
{
    EXPECT_EQ(scoreCode(0).size(), 16u);
}

} // namespace
} // namespace tapspire
