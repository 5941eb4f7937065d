#include "score_code.h"

#include <numeric>

namespace tapspire {

namespace {

// The scheme is fixed: codes written by one build must read the same in every other.
constexpr std::int64_t kThousandsMultiplier = 337;
constexpr std::int64_t kThousandsAddend = 529;
constexpr std::int64_t kUnitsMultiplier = 713;
constexpr std::int64_t kUnitsAddend = 186;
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

    const std::int64_t groupA = mod(hi * kThousandsMultiplier + kThousandsAddend, 1000);
    const std::int64_t groupB = mod(lo * kUnitsMultiplier + kUnitsAddend, 1000);
    const std::int64_t groupC = mod(groupA + groupB, kCheckModulus) * kCheckFactor;

    return "TB-" + threeDigits(groupB) + "-" + threeDigits(groupC) + "-18" + threeDigits(groupA);
}

} // namespace tapspire
