#include "reachable_scores.h"

#include <bitset>
#include <cstddef>

namespace tapspire {

namespace {

using Totals = std::bitset<static_cast<std::size_t>(kMaxGameScore) + 1>;

// Which totals the prompts, taken one after another, can add up to.
Totals reachableTotals()
{
    Totals reachable;
    reachable.set(0);
    const auto size = reachable.size();
    for (const auto prompt : kWordTable) {
        const std::size_t step = prompt.size();
        const auto window = static_cast<std::size_t>(kMaxPointsPerCharacter) + 1;
        Totals next;
        // Along each chain t, t + step, t + 2*step, ... a total is reachable when one of the
        // window totals just below it on the chain was, before this prompt was added.
        for (std::size_t start = 0; start < step && start < size; ++start) {
            std::size_t inWindow = 0;
            std::size_t taken = 0;
            for (std::size_t t = start; t < size; t += step, ++taken) {
                inWindow += reachable[t] ? 1 : 0;
                if (taken >= window && reachable[t - window * step])
                    --inWindow;
                next[t] = inWindow > 0;
            }
        }
        reachable = next;
    }
    return reachable;
}

} // namespace

bool isReachableScore(std::int64_t score)
{
    if (score < 0 || score > kMaxGameScore)
        return false;
    static const Totals reachable = reachableTotals();
    return reachable[static_cast<std::size_t>(score)];
}

} // namespace tapspire
