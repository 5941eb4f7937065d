// Reads arbitrary bytes as a score code and checks the reading against the code's own rules:
// whatever is accepted is exactly the code of the score it reports, and that score is one a
// game can end with; whatever has the right shape but a wrong check group is not a real code.

#include "reachable_scores.h"
#include "score_code.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void fail(const char* what, std::string_view input)
{
    std::fprintf(stderr, "%s: '%.*s'\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const tapspire::CodeReading reading = tapspire::readScoreCode(input);

    using tapspire::CodeVerdict;
    switch (reading.verdict) {
    case CodeVerdict::Valid:
        if (!tapspire::isReachableScore(reading.score))
            fail("accepted a score no game reaches", input);
        [[fallthrough]];
    case CodeVerdict::Unreachable:
    case CodeVerdict::AboveMaximum:
        if (reading.score < 0 || reading.score > 999'999)
            fail("read a score outside what a code can carry", input);
        if (tapspire::scoreCode(reading.score) != input)
            fail("the code of the score read back differs from the input", input);
        if ((reading.verdict == CodeVerdict::AboveMaximum) != (reading.score > tapspire::kMaxGameScore))
            fail("above-the-most verdict disagrees with the score", input);
        break;
    case CodeVerdict::BadCheckGroup:
    case CodeVerdict::BadShape:
        if (reading.score != 0)
            fail("a refused code reports a score", input);
        if (size == 16 && reading.verdict == CodeVerdict::BadCheckGroup) {
            // Same shape, so some score's code differs from it in the check group only.
            std::string code(input);
            const tapspire::CodeReading fixed = [&] {
                for (int c = 0; c < 1000; c += 10) {
                    code[7] = static_cast<char>('0' + c / 100);
                    code[8] = static_cast<char>('0' + c / 10 % 10);
                    code[9] = '0';
                    const auto again = tapspire::readScoreCode(code);
                    if (again.verdict != CodeVerdict::BadCheckGroup)
                        return again;
                }
                return tapspire::CodeReading{CodeVerdict::BadCheckGroup, 0};
            }();
            if (fixed.verdict == CodeVerdict::BadCheckGroup || fixed.verdict == CodeVerdict::BadShape)
                fail("no check group makes a well-shaped code valid", input);
        }
        break;
    }
    return 0;
}
