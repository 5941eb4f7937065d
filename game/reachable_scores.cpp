#include "reachable_scores.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tapspire {

namespace {

// For every total from 0 to the most, 1 when the prompts can add up to it.
std::vector<std::uint8_t> reachableTotals()
{
    const auto size = static_cast<std::size_t>(kMaxGameScore) + 1;
    const auto window = static_cast<std::size_t>(kMaxPointsPerCharacter) + 1;
    std::vector<std::uint8_t> reachable(size, 0);
    std::vector<std::uint8_t> next(size, 0);
    reachable[0] = 1;
    for (const auto prompt : kWordTable) {
        const std::size_t step = prompt.size();
        // Along each chain t, t + step, t + 2*step, ... a total is reachable once this prompt is
        // added when one of the last `window` totals on the chain, itself included, was before.
        for (std::size_t start = 0; start < step && start < size; ++start) {
            std::size_t inWindow = 0;
            std::size_t taken = 0;
            for (std::size_t t = start; t < size; t += step, ++taken) {
                inWindow += reachable[t];
                if (taken >= window)
                    inWindow -= reachable[t - window * step];
                next[t] = inWindow > 0 ? 1 : 0;
            }
        }
        reachable.swap(next);
    }
    return reachable;
}

} // namespace

bool isReachableScore(std::int64_t score)
{
    if (score < 0 || score > kMaxGameScore)
        return false;
    static const std::vector<std::uint8_t> reachable = reachableTotals();
    return reachable[static_cast<std::size_t>(score)] != 0;
}

} // namespace tapspire
