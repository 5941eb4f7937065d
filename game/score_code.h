#pragma once

#include <cstdint>
#include <string>

namespace tapspire {

// The 16-character code shown with a final score: "TB-bbb-ccc-18aaa", where aaa scrambles the
// thousands of the score, bbb the part below 1000, and ccc checks the other two.
std::string scoreCode(std::int32_t totalScore);

} // namespace tapspire
