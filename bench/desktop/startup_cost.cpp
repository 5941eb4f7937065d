// Start-up and memory: from exec to the first painted frame (the window is mapped and its label
// shows drawn pixels), and the peak resident memory, for the game and the bare Qt program.
// The programs take turns, so a change in the machine's load falls on all of them alike; the
// headline figure is the median of the game's ratio to the bare program within each round.
#include "x_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using bench::Rect;

struct Target {
    std::string name;
    std::vector<std::string> argv;
    // Drawn on the first frame: the game's prompt box, the bare program's label.
    Rect (*firstFrame)(const XWindowAttributes&);
    std::vector<double> mapped;
    std::vector<double> painted;
    std::vector<double> peakRssMb;
    std::vector<double> cpu;
};

struct Run {
    double mappedMs;
    double paintedMs;
    double peakRssMb;
    double cpuMs;
};

Run startOnce(const bench::XSession& x, const Target& target)
{
    Display* display = x.display();
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);

    const double start = bench::nowMs();
    bench::Child child(target.argv);
    Window window = 0;
    double mapped = 0;
    while (window == 0) {
        if (bench::nowMs() - start > 20000)
            bench::fail(target.name + " mapped no window");
        if (XPending(display) == 0) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            ::poll(&fd, 1, 5);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect)
            continue;
        const auto mine = x.topLevels(child.pid());
        if (std::find(mine.begin(), mine.end(), event.xmap.window) != mine.end()) {
            window = event.xmap.window;
            mapped = bench::nowMs() - start;
        }
    }
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);

    const XWindowAttributes attr = x.attributes(window);
    // A short pause between looks leaves the processor to the program that is starting.
    const auto frame = x.pollUntil(window, target.firstFrame(attr), bench::isPainted, 20000, 0.2);
    if (!frame)
        bench::fail(target.name + " never painted its first frame");
    const double painted = frame->midMs() - start;
    const double cpu = child.cpuMs();
    bench::sleepMs(300);
    const long rssKb = child.peakRssKb();
    child.stop();
    return {mapped, painted, static_cast<double>(rssKb) / 1024.0, cpu};
}

int run(int argc, char* argv[])
{
    const int runs = bench::option(argc, argv, "--runs", 10);
    const std::string game = bench::option(argc, argv, "--game", TAPSPIRE_BLITZ_PATH);
    const std::string reference = bench::option(argc, argv, "--reference", REFERENCE_ECHO_PATH);
    // Another build of the game, started in the same rounds, for a before-and-after comparison.
    const std::string baseline = bench::option(argc, argv, "--baseline", "");

    bench::VirtualDisplay display;
    bench::XSession x;
    // The game's first frame shows text, which brings up fontconfig and FreeType; the bare
    // program is measured both showing the game's idle title and with an empty label.
    const auto bareLabel = [](const XWindowAttributes&) { return Rect{24, 104, 273, 33}; };
    std::vector<Target> targets{
        {"game", {game},
         [](const XWindowAttributes& a) { return Rect{24, bench::gameClientTop(a) + 56, 273, 33}; }, {}, {}, {}, {}},
        {"bare Qt, text", {reference, "TapSpire Blitz"}, bareLabel, {}, {}, {}, {}},
        {"bare Qt, empty", {reference}, bareLabel, {}, {}, {}, {}},
    };
    const std::size_t bareTargets = targets.size();
    if (!baseline.empty())
        targets.push_back({"baseline game", {baseline}, targets[0].firstFrame, {}, {}, {}, {}});

    // The first start of each fills the file and font caches; it is not counted.
    for (Target& t : targets)
        startOnce(x, t);
    // Each round starts with a different program, so none always runs right after another.
    for (int i = 0; i < runs; ++i) {
        for (std::size_t k = 0; k < targets.size(); ++k) {
            Target& t = targets[(static_cast<std::size_t>(i) + k) % targets.size()];
            const Run r = startOnce(x, t);
            t.mapped.push_back(r.mappedMs);
            t.painted.push_back(r.paintedMs);
            t.peakRssMb.push_back(r.peakRssMb);
            t.cpu.push_back(r.cpuMs);
        }
    }

    std::printf("start-up on %s, %d interleaved rounds after one unmeasured start of each\n",
                display.name().c_str(), runs);
    for (const Target& t : targets) {
        const bench::Summary m = bench::summarize(t.mapped);
        const bench::Summary p = bench::summarize(t.painted);
        const bench::Summary r = bench::summarize(t.peakRssMb);
        const bench::Summary c = bench::summarize(t.cpu);
        std::printf("%-15s mapped: median %.1f ms   first frame: median %.1f  min %.1f  max %.1f ms"
                    "   processor time to it: median %.1f ms   peak RSS: median %.1f MiB\n",
                    t.name.c_str(), m.median, p.median, p.min, p.max, c.median, r.median);
    }

    using bench::fixed;
    const auto roundRatios = [&](const std::vector<double> Target::*figure, const Target& ref) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < (targets[0].*figure).size(); ++i)
            ratios.push_back((targets[0].*figure)[i] / (ref.*figure)[i]);
        return bench::summarize(ratios);
    };
    // The bare program with an empty label never starts fontconfig or FreeType, which any window
    // showing text must; only the one showing text is a floor the game can reach.
    for (std::size_t i = 1; i < targets.size(); ++i) {
        const bench::Summary paint = roundRatios(&Target::painted, targets[i]);
        const bool floor = i == 1;
        bench::row("exec->first frame, median of " + std::to_string(runs) + " rounds' ratios, game / " + targets[i].name,
                   fixed(paint.median) + "x (min " + fixed(paint.min) + "x, max " + fixed(paint.max) + "x)",
                   floor ? "<= 1.05x" : "-", floor ? bench::verdict(paint.median <= 1.05) : "info");
    }
    for (std::size_t i = 1; i < targets.size(); ++i) {
        const bench::Summary cpu = roundRatios(&Target::cpu, targets[i]);
        bench::row("processor time to first frame, median of rounds' ratios, game / " + targets[i].name,
                   fixed(cpu.median) + "x", "-", "info");
    }
    const bench::Summary gamePaint = bench::summarize(targets[0].painted);
    const bench::Summary gameRss = bench::summarize(targets[0].peakRssMb);
    for (std::size_t i = 1; i < bareTargets; ++i) {
        const Target& ref = targets[i];
        const bench::Summary refPaint = bench::summarize(ref.painted);
        const bench::Summary refRss = bench::summarize(ref.peakRssMb);
        const double paintRatio = gamePaint.median / refPaint.median;
        const double rssRatio = gameRss.median / refRss.median;
        bench::row("exec->first frame median, game / " + ref.name,
                   fixed(gamePaint.median, 1) + " / " + fixed(refPaint.median, 1) + " ms = " + fixed(paintRatio) + "x",
                   "<= 1.15x", bench::verdict(paintRatio <= 1.15));
        bench::row("peak RSS median, game / " + ref.name,
                   fixed(gameRss.median, 1) + " / " + fixed(refRss.median, 1) + " MiB = " + fixed(rssRatio) + "x",
                   "<= 1.15x", bench::verdict(rssRatio <= 1.15));
    }
    const double gameCpu = bench::summarize(targets[0].cpu).median;
    for (std::size_t i = 1; i < bareTargets; ++i) {
        const double refCpu = bench::summarize(targets[i].cpu).median;
        bench::row("processor time to first frame, game / " + targets[i].name,
                   fixed(gameCpu, 1) + " / " + fixed(refCpu, 1) + " ms = " + fixed(gameCpu / refCpu) + "x", "-",
                   "info");
    }
    bench::row("exec->window mapped median, game / bare Qt, text",
               fixed(bench::summarize(targets[0].mapped).median, 1) + " / "
                   + fixed(bench::summarize(targets[1].mapped).median, 1) + " ms",
               "-", "info");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return bench::guarded([&] { return run(argc, argv); });
}
