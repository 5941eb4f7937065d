#include "Module_GTC.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace tapspire {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

TEST(RealTickSource, CountsMillisecondsOfTheSystemsMonotonicClock)
{
    const Module_GTC source;
    // Each reading is bracketed by the monotonic clock, so a preemption between the reads only
    // widens the window the tick difference must fall in; it cannot make the test fail.
    const Clock::time_point beforeFirst = Clock::now();
    const std::int32_t first = source.GetTickCount();
    const Clock::time_point afterFirst = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const Clock::time_point beforeSecond = Clock::now();
    const std::int32_t second = source.GetTickCount();
    const Clock::time_point afterSecond = Clock::now();

    // Readings wrap at 32 bits; their difference is taken the same way.
    const auto ticks = static_cast<std::int64_t>(static_cast<std::uint32_t>(second) - static_cast<std::uint32_t>(first));
    // Both readings are cut to whole milliseconds, which can move their difference by one either way.
    constexpr std::int64_t kTruncation = 1;
    const std::int64_t shortest = millisecondsBetween(afterFirst, beforeSecond) - kTruncation;
    const std::int64_t longest = millisecondsBetween(beforeFirst, afterSecond) + kTruncation + 1;

    ASSERT_GE(shortest, 240) << "the wait was cut short";
    EXPECT_GE(ticks, shortest);
    EXPECT_LE(ticks, longest);
}

} // namespace
} // namespace tapspire
