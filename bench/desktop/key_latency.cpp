// Keystroke to pixels: real key events go in through XTest, and the typed line's pixels are read
// back until they change. Letters and BackSpace alternate, so the line never grows.
#include "x_harness.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::Rect;

struct Target {
    std::string name;
    std::vector<std::string> argv;
    // Where the first typed character shows, and an area that is drawn on the first frame.
    std::function<Rect(const XWindowAttributes&)> typedRegion;
    std::function<Rect(const XWindowAttributes&)> firstFrameRegion;
    bool needsGameStart = false;
};

struct Measured {
    std::vector<double> latencies;
    std::vector<double> pollRoundTrips;
    int lost = 0;
};

bench::Grab settle(const bench::XSession& x, Window window, Rect rect, double quietMs)
{
    bench::Grab last = x.grab(window, rect);
    double since = bench::nowMs();
    const double end = since + 5000;
    while (bench::nowMs() < end) {
        bench::sleepMs(5);
        bench::Grab next = x.grab(window, rect);
        if (next.pixels != last.pixels) {
            last = std::move(next);
            since = bench::nowMs();
        } else if (bench::nowMs() - since >= quietMs) {
            return last;
        }
    }
    bench::fail("the typed line never settled");
}

struct Running {
    const Target* target;
    std::unique_ptr<bench::Child> child;
    Window window = 0;
    Rect region{};
    Measured measured;
};

// Runs one target's window at the given screen position, ready for typing.
Running launch(const bench::XSession& x, const Target& target, int left)
{
    Running r{&target, std::make_unique<bench::Child>(target.argv), 0, {}, {}};
    r.window = x.waitForTopLevel(r.child->pid(), 10000);
    const XWindowAttributes attr = x.attributes(r.window);
    // Only a sign of life: the typed line is let settle before any key goes in.
    if (!x.pollUntil(r.window, target.firstFrameRegion(attr), bench::isDrawn, 10000))
        bench::fail(target.name + " never drew its window");
    // With no window manager the windows would overlap; side by side each one's pixels are its own.
    XMoveWindow(x.display(), r.window, left, 0);
    XSync(x.display(), False);
    x.focus(r.window);
    if (target.needsGameStart)
        bench::startGame(x, r.child->pid(), r.window);
    r.region = target.typedRegion(attr);
    return r;
}

void typeBlock(const bench::XSession& x, Running& r, int keys, std::mt19937& random)
{
    x.focus(r.window);
    settle(x, r.window, r.region, 100);
    std::uniform_real_distribution<double> gap(8.0, 20.0);
    // The first keys after focus comes back may meet repainting from the window's activation.
    constexpr int kWarmUp = 2;
    for (int i = 0; i < kWarmUp + keys; ++i) {
        const bool letter = i % 2 == 0;
        const KeySym sym = letter ? static_cast<KeySym>(XK_a + random() % 26) : XK_BackSpace;
        const bench::Grab baseline = x.grab(r.window, r.region);
        const double sent = bench::nowMs();
        x.key(sym, true);
        const auto changed = x.pollUntil(
            r.window, r.region, [&](const bench::Grab& g) { return g.pixels != baseline.pixels; }, 1000);
        x.key(sym, false);
        if (i >= kWarmUp) {
            if (changed) {
                r.measured.latencies.push_back(changed->midMs() - sent);
                r.measured.pollRoundTrips.push_back(changed->receivedMs - changed->sentMs);
            } else {
                ++r.measured.lost;
            }
        }
        if (!changed) {
            // Start again from a known line: an empty one.
            if (letter)
                x.tap(XK_BackSpace);
            settle(x, r.window, r.region, 200);
        }
        bench::sleepMs(gap(random));
    }
}

void report(const std::string& name, const Measured& m, const bench::Summary& s)
{
    const bench::Summary poll = bench::summarize(m.pollRoundTrips);
    std::printf("%-10s keys %zu  lost %d  median %.2f  p90 %.2f  p99 %.2f  max %.2f ms"
                "  (one poll round trip: median %.3f ms)\n",
                name.c_str(), m.latencies.size(), m.lost, s.median, s.p90, s.p99, s.max, poll.median);
}

int run(int argc, char* argv[])
{
    const std::string game = bench::option(argc, argv, "--game", TAPSPIRE_BLITZ_PATH);
    const std::string reference = bench::option(argc, argv, "--reference", REFERENCE_ECHO_PATH);
    const int keys = bench::option(argc, argv, "--keys", 300);

    bench::VirtualDisplay display;
    bench::XSession x;
    std::mt19937 random(12345);

    const auto gameTop = [](const XWindowAttributes& a) { return bench::gameClientTop(a); };
    const std::vector<Target> targets{
        {"game",
         {game},
         [&](const XWindowAttributes& a) { return Rect{25, gameTop(a) + 105, 40, 31}; },
         [&](const XWindowAttributes& a) { return Rect{24, gameTop(a) + 56, 273, 33}; },
         true},
        {"bare Qt",
         {reference},
         [](const XWindowAttributes&) { return Rect{25, 105, 40, 31}; },
         [](const XWindowAttributes&) { return Rect{24, 104, 273, 33}; },
         false},
        // The terminal's line discipline echoes what is typed, and erases it on BackSpace.
        {"xterm",
         {"xterm", "-geometry", "40x4+0+0", "-e", "cat"},
         [](const XWindowAttributes&) { return Rect{0, 0, 40, 24}; },
         [](const XWindowAttributes&) { return Rect{0, 0, 40, 24}; },
         false},
    };

    // Blocks of keys take turns, so a busy spell of the machine falls on every program alike.
    std::vector<Running> running;
    int left = 0;
    for (const Target& t : targets) {
        running.push_back(launch(x, t, left));
        left += x.attributes(running.back().window).width + 20;
    }
    constexpr int kBlock = 10;
    const int rounds = std::max(1, (keys + kBlock - 1) / kBlock);
    std::printf("keystroke to pixels on %s, %d keys each (letter and BackSpace alternating)\n",
                display.name().c_str(), rounds * kBlock);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < running.size(); ++k)
            typeBlock(x, running[(k + static_cast<std::size_t>(round)) % running.size()], kBlock, random);
    }
    std::vector<bench::Summary> summaries;
    for (Running& r : running) {
        r.child->stop();
        summaries.push_back(bench::summarize(r.measured.latencies));
        report(r.target->name, r.measured, summaries.back());
        if (r.measured.latencies.empty())
            bench::fail(r.target->name + " never showed a key");
    }

    const bench::Summary& g = summaries[0];
    const bench::Summary& q = summaries[1];
    const bench::Summary& t = summaries[2];
    std::printf("ratios of medians: game/bare Qt %.2f  game/xterm %.2f  bare Qt/xterm %.2f\n", g.median / q.median,
                g.median / t.median, q.median / t.median);

    using bench::fixed;
    const auto all = [](const bench::Summary& v) {
        return fixed(v.median) + " / " + fixed(v.p90) + " / " + fixed(v.p99) + " / " + fixed(v.max) + " ms";
    };
    double roundTrip = 0;
    for (const Running& r : running)
        roundTrip = std::max(roundTrip, bench::summarize(r.measured.pollRoundTrips).median);
    const double ratio = g.median / q.median;
    bench::row("key->pixels median, game / bare Qt",
               fixed(g.median) + " / " + fixed(q.median) + " ms = " + fixed(ratio) + "x", "<= 1.10x",
               bench::verdict(ratio <= 1.1));
    bench::row("key->pixels p99, game", fixed(g.p99) + " ms", "< 16.7 ms", bench::verdict(g.p99 < 16.7));
    bench::row("key->pixels med/p90/p99/max, game", all(g), "-", "info");
    bench::row("key->pixels med/p90/p99/max, bare Qt", all(q), "-", "info");
    bench::row("key->pixels med/p90/p99/max, xterm", all(t), "-", "info");
    bench::row("key->pixels median, game / xterm", fixed(g.median / t.median) + "x", "-", "info");
    bench::row("key->pixels resolution (poll round trip)", fixed(roundTrip, 3) + " ms", "-", "info");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return bench::guarded([&] { return run(argc, argv); });
}
