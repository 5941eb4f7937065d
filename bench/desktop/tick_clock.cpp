// The game's tick source: how fine its steps are, whether it ever runs backwards, and how far a
// time taken with it strays from the raw monotonic clock over a scripted entry.
#include "Module_GTC.h"
#include "x_harness.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

double rawMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Points one character earns after `elapsedMs`, as the game scores it: 5000 ms of budget,
// 10 ms a point, nothing left under one point.
std::int64_t pointsFor(double elapsedMs)
{
    const double remaining = 5000.0 - elapsedMs;
    if (remaining < 10.0)
        return 0;
    return static_cast<std::int64_t>(std::floor(remaining / 10.0));
}

} // namespace

int main()
{
    const tapspire::Module_GTC ticks;

    // Spin on the tick source and look at every change it makes.
    std::int64_t reads = 0;
    std::int64_t changes = 0;
    std::int64_t backwards = 0;
    std::int64_t smallestStep = INT64_MAX;
    std::int64_t largestStep = 0;
    std::int32_t previous = ticks.GetTickCount();
    const double spinEnd = rawMs() + 2000;
    while (rawMs() < spinEnd) {
        for (int i = 0; i < 1000; ++i) {
            const std::int32_t now = ticks.GetTickCount();
            ++reads;
            // The counter wraps; a modular difference reads a wrap as a small step forward.
            const auto step = static_cast<std::int32_t>(static_cast<std::uint32_t>(now)
                                                        - static_cast<std::uint32_t>(previous));
            if (step < 0) {
                ++backwards;
            } else if (step > 0) {
                ++changes;
                smallestStep = std::min<std::int64_t>(smallestStep, step);
                largestStep = std::max<std::int64_t>(largestStep, step);
            }
            previous = now;
        }
    }

    // A scripted entry: waits between keys of 0-30 ms, each timed by both clocks.
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> wait(0.0, 30.0);
    constexpr int kIntervals = 200;
    double worstError = 0;
    double sumError = 0;
    int pointsDiffer = 0;
    std::int64_t worstPoints = 0;
    for (int i = 0; i < kIntervals; ++i) {
        const std::int32_t t0 = ticks.GetTickCount();
        const double r0 = rawMs();
        bench::sleepMs(wait(random));
        const std::int32_t t1 = ticks.GetTickCount();
        const double r1 = rawMs();
        const auto tickElapsed = static_cast<double>(static_cast<std::uint32_t>(t1) - static_cast<std::uint32_t>(t0));
        const double rawElapsed = r1 - r0;
        const double error = tickElapsed - rawElapsed;
        sumError += error;
        worstError = std::max(worstError, std::fabs(error));
        const std::int64_t pointsGap = std::llabs(pointsFor(tickElapsed) - pointsFor(rawElapsed));
        if (pointsGap != 0)
            ++pointsDiffer;
        worstPoints = std::max(worstPoints, pointsGap);
    }

    std::printf("tick source: %lld reads in 2 s, %lld steps, smallest %lld ms, largest %lld ms, %lld backwards\n",
                static_cast<long long>(reads), static_cast<long long>(changes), static_cast<long long>(smallestStep),
                static_cast<long long>(largestStep), static_cast<long long>(backwards));
    std::printf("scripted entry, %d waits of 0-30 ms: error against CLOCK_MONOTONIC_RAW mean %+.3f ms, worst %.3f ms;"
                " points per character differ in %d of %d, by at most %lld\n",
                kIntervals, sumError / kIntervals, worstError, pointsDiffer, kIntervals,
                static_cast<long long>(worstPoints));

    using bench::fixed;
    bench::row("tick smallest step", std::to_string(smallestStep) + " ms", "1 ms", bench::verdict(smallestStep == 1));
    bench::row("tick backward steps", std::to_string(backwards), "0", bench::verdict(backwards == 0));
    bench::row("tick largest step while spinning", std::to_string(largestStep) + " ms", "-", "info");
    bench::row("tick elapsed error vs MONOTONIC_RAW, worst", fixed(worstError, 3) + " ms",
               "-", "info");
    bench::row("points/char differing from exact timing",
               std::to_string(pointsDiffer) + " of " + std::to_string(kIntervals) + ", by <= "
                   + std::to_string(worstPoints),
               "-", "info");
    return 0;
}
