#pragma once

// What the desktop benchmarks share: a private X server, child programs on it, finding their
// windows, reading their pixels, real key events, and printing figures beside their targets.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace bench {

double nowMs();
void sleepMs(double ms);

// Xvfb on a display number of its own, found through -displayfd; DISPLAY points at it.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A program started on the virtual display; it is ended when this goes.
class Child {
public:
    explicit Child(std::vector<std::string> argv);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Kilobytes of the most resident memory the process has had so far (VmHWM).
    long peakRssKb() const;
    // Processor time all its threads have had so far, from the scheduler's own accounts.
    double cpuMs() const;
    void stop();

private:
    pid_t pid_ = -1;
};

struct Rect {
    int x;
    int y;
    int width;
    int height;
};

struct Grab {
    std::vector<std::uint32_t> pixels;
    double sentMs = 0;
    double receivedMs = 0;
    // The poll before this one, that did not yet see what this one saw; 0 when there was none.
    double previousMidMs = 0;
    // When the server read the pixels lies between the request and its reply.
    double midMs() const { return (sentMs + receivedMs) / 2; }
};

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    Display* display() const { return display_; }

    // Viewable top-level windows of a process, by _NET_WM_PID; override-redirect ones (menus)
    // only when asked for.
    std::vector<Window> topLevels(pid_t pid, bool overrideRedirect = false) const;
    Window waitForTopLevel(pid_t pid, double timeoutMs) const;
    std::optional<Window> waitForNewTopLevel(pid_t pid, const std::vector<Window>& known, bool overrideRedirect,
                                             double timeoutMs) const;
    bool waitUntilGone(Window window, double timeoutMs) const;
    XWindowAttributes attributes(Window window) const;

    Grab grab(Window window, Rect rect) const;
    // Polls until `done` holds for the pixels or the time runs out; a pause between polls
    // leaves the processor to the program being watched.
    std::optional<Grab> pollUntil(Window window, Rect rect, const std::function<bool(const Grab&)>& done,
                                  double timeoutMs, double pauseMs = 0) const;

    void focus(Window window) const;
    void key(KeySym sym, bool press) const;
    void tap(KeySym sym) const;
    void tapWith(KeySym modifier, KeySym sym) const;

private:
    Display* display_ = nullptr;
};

// The game's window: a menu bar over a fixed 320x160 client area.
constexpr int kGameClientHeight = 160;
int gameClientTop(const XWindowAttributes& attr);
// Alt+G opens the game menu, S starts a game; focus goes back to the window.
void startGame(const XSession& x, pid_t pid, Window window);

// Both a light and a dark pixel: drawn text or frame over a drawn background.
bool isPainted(const Grab& grab);
// Anything drawn at all over the black root.
bool isDrawn(const Grab& grab);
bool hasBlue(const Grab& grab);

struct Summary {
    double median = 0;
    double p90 = 0;
    double p99 = 0;
    double min = 0;
    double max = 0;
};
Summary summarize(std::vector<double> values);
double percentile(const std::vector<double>& sorted, double p);

std::string fixed(double value, int decimals = 2);
// One line of the results table: bench.sh gathers the lines that start with the tag.
void row(std::string_view figure, std::string_view value, std::string_view target, std::string_view verdict);
std::string_view verdict(bool met);

// "--name value" pairs from the command line; a name not given reads as its fallback.
std::string option(int argc, char* argv[], std::string_view name, std::string fallback);
int option(int argc, char* argv[], std::string_view name, int fallback);

// Throws: what was started is ended on the way out.
[[noreturn]] void fail(const std::string& what);
// Runs a benchmark's body and turns a failure into a message and exit status 2.
int guarded(const std::function<int()>& body);

} // namespace bench
