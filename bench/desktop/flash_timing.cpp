// How long the feedback really stays on screen: Enter on an empty line is a miss, which flashes
// the blue feedback; its appearance and disappearance are seen in the window's own pixels.
#include "x_harness.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Every Enter but the last of a game poses the next prompt and flashes.
constexpr int kFlashesPerGame = 29;
// The result message ignores Enter for its first half second; a little more is waited.
constexpr int kResultGuardWaitMs = 600;

void dismissResult(const bench::XSession& x, pid_t pid, Window game)
{
    const auto box = x.waitForNewTopLevel(pid, {game}, false, 5000);
    if (!box)
        bench::fail("the result message did not appear after the last prompt");
    x.focus(*box);
    bench::sleepMs(kResultGuardWaitMs);
    x.tap(XK_Return);
    if (!x.waitUntilGone(*box, 5000))
        bench::fail("Return did not close the result message");
    x.focus(game);
}

int run(int argc, char* argv[])
{
    const std::string game = bench::option(argc, argv, "--game", TAPSPIRE_BLITZ_PATH);
    const int flashes = bench::option(argc, argv, "--flashes", 50);

    bench::VirtualDisplay display;
    bench::XSession x;
    bench::Child child({game});
    const Window window = x.waitForTopLevel(child.pid(), 10000);
    const XWindowAttributes attr = x.attributes(window);
    const int top = bench::gameClientTop(attr);
    if (!x.pollUntil(window, {24, top + 56, 273, 33}, bench::isPainted, 10000))
        bench::fail("the game never painted its first frame");
    x.focus(window);
    bench::startGame(x, child.pid(), window);

    // The feedback's left edge and top are fixed; it grows rightwards to fit its text.
    const bench::Rect feedback{208, top + 8, attr.width - 208, 29};
    std::mt19937 random(4321);
    std::uniform_real_distribution<double> pause(20.0, 120.0);

    std::vector<double> shown;
    std::vector<double> showLatency;
    std::vector<double> uncertainty;
    int surelyEarly = 0;
    int inGame = 0;
    const auto gone = [](const bench::Grab& g) { return !bench::hasBlue(g); };
    while (static_cast<int>(shown.size()) < flashes) {
        if (inGame == kFlashesPerGame) {
            x.tap(XK_Return);
            dismissResult(x, child.pid(), window);
            bench::startGame(x, child.pid(), window);
            inGame = 0;
            continue;
        }
        if (!x.pollUntil(window, feedback, gone, 5000))
            bench::fail("the feedback never went away");
        const double sent = bench::nowMs();
        x.key(XK_Return, true);
        const auto on = x.pollUntil(window, feedback, bench::hasBlue, 3000);
        x.key(XK_Return, false);
        if (!on)
            bench::fail("Enter flashed no feedback");
        // Polling flat out for the whole flash would take a processor from the game: look now
        // and then until shortly before the end is due, and closely from there on.
        constexpr double kCloseWatchMs = 1180;
        auto off = x.pollUntil(window, feedback, gone, on->midMs() + kCloseWatchMs - bench::nowMs(), 2.0);
        if (!off)
            off = x.pollUntil(window, feedback, gone, 5000);
        if (!off)
            bench::fail("the feedback stayed on");
        ++inGame;
        shown.push_back(off->midMs() - on->midMs());
        showLatency.push_back(on->midMs() - sent);
        // Either edge lies somewhere between two polls.
        const double onEarliest = on->previousMidMs > 0 ? on->previousMidMs : sent;
        const double offEarliest = off->previousMidMs > 0 ? off->previousMidMs : on->midMs();
        uncertainty.push_back((on->midMs() - onEarliest) + (off->midMs() - offEarliest));
        if (off->midMs() - onEarliest < 1200)
            ++surelyEarly;
        bench::sleepMs(pause(random));
    }
    child.stop();

    const bench::Summary s = bench::summarize(shown);
    const bench::Summary lag = bench::summarize(showLatency);
    const double resolution = bench::summarize(uncertainty).median;
    std::printf("feedback flash on %s, %zu flashes: median %.2f  min %.2f  max %.2f ms"
                "  (Enter to visible: median %.2f ms, max %.2f ms; resolution %.3f ms; surely early: %d)\n",
                display.name().c_str(), shown.size(), s.median, s.min, s.max, lag.median, lag.max, resolution,
                surelyEarly);
    std::printf("each flash (ms):");
    for (const double v : shown)
        std::printf(" %.2f", v);
    std::printf("\n");
    // A flash that is cut short is worth seeing beside how late it came up.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] < 1200)
            std::printf("short flash %zu: visible %.2f ms, came up %.2f ms after Enter\n", i + 1, shown[i],
                        showLatency[i]);
    }

    using bench::fixed;
    bench::row("flash visible, median", fixed(s.median) + " ms", "1200 +/- 2 ms",
               bench::verdict(s.median >= 1198 && s.median <= 1202));
    bench::row("flash visible, min", fixed(s.min) + " ms", ">= 1200 - " + fixed(resolution, 3) + " ms",
               bench::verdict(s.min >= 1200 - resolution && surelyEarly == 0));
    bench::row("flash visible, max", fixed(s.max) + " ms", "-", "info");
    bench::row("flash Enter->visible, median / max", fixed(lag.median) + " / " + fixed(lag.max) + " ms", "-", "info");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return bench::guarded([&] { return run(argc, argv); });
}
