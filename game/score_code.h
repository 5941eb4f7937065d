#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tapspire {

// The 16-character code shown with a final score: "TB-bbb-ccc-18aaa", where aaa scrambles the
// thousands of the score, bbb the part below 1000, and ccc checks the other two.
std::string scoreCode(std::int32_t totalScore);

enum class CodeVerdict {
    Valid,
    BadShape,      // not "TB-", three digits, "-", three digits, "-18", three digits
    BadCheckGroup, // the check group does not match the other two
    AboveMaximum,  // carries a score above the most a game can give
    Unreachable,   // carries a score no combination of points per prompt adds up to
};

struct CodeReading {
    CodeVerdict verdict;
    // The score the code carries, taken as the one from 0 to the most a game can give; 0 when
    // the shape or the check group is wrong.
    std::int32_t score;
};

// Reads a code back: the inverse of scoreCode for every score a game can end with.
CodeReading readScoreCode(std::string_view code);

} // namespace tapspire
