/*
 * Turns a final score into a short code and back, so that a code can be checked without the game
 * that made it. The score is split into thousands and the part below 1000, and each half is
 * scrambled by a multiply and add modulo 1000, which the reader undoes with the inverse
 * multipliers worked out at compile time. Both directions share the check group computation.
 * Reading goes from cheap to costly tests: shape, check group, maximum, then whether the prompts
 * can add up to the score.
 */
#include "score_code.h"

#include "reachable_scores.h"

#include <array>
#include <cstddef>
#include <numeric>

namespace tapspire {

namespace {

// The scheme is fixed: codes written by one build must read the same in every other.
constexpr std::int64_t kThousandsMultiplier = 337;
constexpr std::int64_t kThousandsAddend = 529;
constexpr std::int64_t kUnitsMultiplier = 713;
constexpr std::int64_t kUnitsAddend = 186;
// With the prime 97, changing one digit of group A or B always changes the check group: the sum
// moves by 1 to 9 times 1, 10 or 100, never a multiple of 97.
constexpr std::int64_t kCheckModulus = 97;
constexpr std::int64_t kCheckFactor = 10;

// A multiplier sharing no factor with 1000 makes its group map back to exactly one value.
static_assert(std::gcd(kThousandsMultiplier, 1000) == 1);
static_assert(std::gcd(kUnitsMultiplier, 1000) == 1);
static_assert(kThousandsAddend >= 0 && kThousandsAddend <= 999);
static_assert(kUnitsAddend >= 0 && kUnitsAddend <= 999);
static_assert(kCheckModulus > 0);
static_assert(kCheckFactor >= 0 && (kCheckModulus - 1) * kCheckFactor <= 999,
              "the check group must fit in three digits");

constexpr std::int64_t kGroupModulus = 1000;

// Rounds towards minus infinity where C++ division rounds towards zero: -1 / 1000 is 0, but this
// gives -1, which keeps the remainder in 0..999.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr std::int64_t mod(std::int64_t a, std::int64_t m)
{
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// The x in 0..m-1 with a * x = 1 modulo m, by the extended Euclidean algorithm.
constexpr std::int64_t inverseModulo(std::int64_t a, std::int64_t m)
{
    std::int64_t r0 = m, r1 = mod(a, m);
    std::int64_t s0 = 0, s1 = 1;
    // Each r stays equal to its s times a, modulo m. For 713 and 1000 the last nonzero remainder
    // is 1 with s0 = -223, which the final mod turns into 777.
    while (r1 != 0) {
        const std::int64_t q = r0 / r1;
        const std::int64_t r2 = r0 - q * r1;
        const std::int64_t s2 = s0 - q * s1;
        r0 = r1;
        r1 = r2;
        s0 = s1;
        s1 = s2;
    }
    return mod(s0, m);
}

constexpr std::int64_t kThousandsInverse = inverseModulo(kThousandsMultiplier, kGroupModulus);
constexpr std::int64_t kUnitsInverse = inverseModulo(kUnitsMultiplier, kGroupModulus);
static_assert(mod(kThousandsMultiplier * kThousandsInverse, kGroupModulus) == 1);
static_assert(mod(kUnitsMultiplier * kUnitsInverse, kGroupModulus) == 1);
// Group A gives back the thousands only modulo 1000, which is the thousands themselves only
// while no game can reach a million.
static_assert(kMaxGameScore < kGroupModulus * kGroupModulus);

constexpr std::int64_t checkGroup(std::int64_t groupA, std::int64_t groupB)
{
    return mod(groupA + groupB, kCheckModulus) * kCheckFactor;
}

// Expects 0..999: 7 becomes "0007" and then "007", while a longer number would lose its leading
// digits.
std::string threeDigits(std::int64_t group)
{
    const std::string padded = "000" + std::to_string(group);
    return padded.substr(padded.size() - 3);
}

} // namespace

std::string scoreCode(std::int32_t totalScore)
{
    const std::int64_t hi = floorDiv(totalScore, 1000);
    const std::int64_t lo = totalScore - 1000 * hi;

    // For 12500, hi 12 gives 4573, so 573, and lo 500 gives 356686, so 686. Their sum 1259 leaves
    // 95 modulo 97, and the code is TB-686-950-18573.
    const std::int64_t groupA = mod(hi * kThousandsMultiplier + kThousandsAddend, kGroupModulus);
    const std::int64_t groupB = mod(lo * kUnitsMultiplier + kUnitsAddend, kGroupModulus);
    const std::int64_t groupC = checkGroup(groupA, groupB);

    return "TB-" + threeDigits(groupB) + "-" + threeDigits(groupC) + "-18" + threeDigits(groupA);
}

CodeReading readScoreCode(std::string_view code)
{
    constexpr std::string_view kShape = "TB-ddd-ddd-18ddd";
    // The length comes first because the loop and the fixed offsets below index without further
    // checks.
    if (code.size() != kShape.size())
        return {CodeVerdict::BadShape, 0};
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool fits = kShape[i] == 'd' ? code[i] >= '0' && code[i] <= '9' : code[i] == kShape[i];
        if (!fits)
            return {CodeVerdict::BadShape, 0};
    }

    const auto group = [code](std::size_t at) {
        return (code[at] - '0') * 100 + (code[at + 1] - '0') * 10 + (code[at + 2] - '0');
    };
    const std::int64_t groupB = group(3);
    const std::int64_t groupC = group(7);
    const std::int64_t groupA = group(13);
    if (groupC != checkGroup(groupA, groupB))
        return {CodeVerdict::BadCheckGroup, 0};

    // The difference can be negative, which mod corrects. For 573 it is 44, and 44 * 273 = 12012
    // gives back 12.
    const std::int64_t hi = mod((groupA - kThousandsAddend) * kThousandsInverse, kGroupModulus);
    const std::int64_t lo = mod((groupB - kUnitsAddend) * kUnitsInverse, kGroupModulus);
    const auto score = static_cast<std::int32_t>(hi * 1000 + lo);
    // Must precede the reachability test, which also refuses scores above the maximum and would
    // report them as Unreachable.
    if (score > kMaxGameScore)
        return {CodeVerdict::AboveMaximum, score};
    if (!isReachableScore(score))
        return {CodeVerdict::Unreachable, score};
    return {CodeVerdict::Valid, score};
}

} // namespace tapspire
