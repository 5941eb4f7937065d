/*
 * Starts a private Xvfb and the programs under test as child processes, then drives and watches
 * them through one Xlib connection. VirtualDisplay must be built first: it sets DISPLAY in this
 * process, and both XSession and every Child started later rely on that. Waiting is done by
 * polling against a deadline on the nowMs clock, and a poll's pixels reach the predicates as a
 * Grab carrying its own request and reply times. Failures are thrown through fail and end in
 * guarded, after unwinding has stopped the processes. Measured values go through summarize and are
 * printed by row.
 */
#include "x_harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {

// Windows come and go while they are looked at; a vanished one is simply skipped.
int ignoreXErrors(Display*, XErrorEvent*)
{
    // Xlib's default handler ends the program on a protocol error. With this one, a failed request
    // shows up only as a zero or null result at the call, which is why the callers test for those.
    return 0;
}

// Polls, because waitpid has no timeout of its own. ECHILD also counts as an exit: the child has
// then already been reaped. A true result means the pid is released and must not be signalled
// again.
bool waitForExit(pid_t pid, double timeoutMs)
{
    const double end = nowMs() + timeoutMs;
    while (nowMs() < end) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        sleepMs(2);
    }
    return false;
}

void endProcess(pid_t pid)
{
    // Needed for more than tidiness: kill with 0 signals the caller's own process group, and with
    // -1 every process it may signal.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!waitForExit(pid, 3000)) {
        ::kill(pid, SIGKILL);
        waitForExit(pid, 3000);
    }
}

} // namespace

std::string option(int argc, char* argv[], std::string_view name, std::string fallback)
{
    // Steps over name and value together, so a value that looks like a name is never matched as
    // one. A last name without a value is not looked at. The first match wins.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (name == argv[i])
            return argv[i + 1];
    }
    return fallback;
}

int option(int argc, char* argv[], std::string_view name, int fallback)
{
    const std::string value = option(argc, argv, name, std::string());
    // An empty value reads as not given; text that is no number becomes 0, not the fallback.
    return value.empty() ? fallback : std::atoi(value.c_str());
}

double nowMs()
{
    // The steady clock does not jump when the system time is set. Only differences between two
    // readings mean anything.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

void sleepMs(double ms)
{
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

int guarded(const std::function<int()>& body)
{
    // Catching here makes the stack unwind, so the destructors that end Xvfb and the children run
    // before the message is printed. Otherwise the body's own status is passed on.
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 2;
    }
}

VirtualDisplay::VirtualDisplay()
{
    int fds[2];
    // Both ends close on exec, so programs started later do not inherit them; the forked child
    // clears the flag on the write end alone, which Xvfb needs.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        fail("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0)
        fail("fork failed");
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::fcntl(fds[1], F_SETFD, 0);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        // A black root makes an unpainted window tell itself apart from a painted one.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                 "-br", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    // Xvfb writes its display number and a newline once it accepts connections, so this read is
    // also the wait for readiness. If Xvfb exits early, the read sees end of file, provided the
    // parent has closed its own write end first.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    ::close(fds[0]);
    if (number.empty()) {
        // The destructor does not run for a constructor that throws, so the process is reaped
        // here.
        endProcess(pid_);
        fail("Xvfb did not start");
    }
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);
    // Every program here meets the same desktop: no session bus, so no accessibility bridge
    // and no bus started on demand.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

VirtualDisplay::~VirtualDisplay()
{
    endProcess(pid_);
}

Child::Child(std::vector<std::string> argv)
{
    // Holds pointers into the strings of argv, which must stay unchanged until the exec. Built
    // before the fork, so the child process has nothing to allocate.
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        fail("fork failed");
    // A program that cannot be run exits with 127 in the child process only; the constructor still
    // succeeds, and the caller notices when no window appears.
    if (pid_ == 0) {
        // Nothing started here outlives the benchmark, however it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
}

Child::~Child()
{
    stop();
}

void Child::stop()
{
    endProcess(pid_);
    // Makes a second stop, such as the destructor's after an explicit one, do nothing.
    pid_ = -1;
}

long Child::peakRssKb() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number follows the six characters of the tag; strtol skips the blanks before it and
        // stops at the unit. Without such a line, as after stop, the result is -1.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

double Child::cpuMs() const
{
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream schedstat(task.path() / "schedstat");
        // The first field of schedstat is the time spent running, in nanoseconds: 2500000 adds 2.5
        // ms. A thread that ends during the walk fails to read and adds nothing.
        double runNs = 0;
        if (schedstat >> runNs)
            total += runNs / 1e6;
    }
    return total;
}

XSession::XSession()
{
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr)
        fail("cannot open the virtual display");
    XSetErrorHandler(ignoreXErrors);
}

XSession::~XSession()
{
    XCloseDisplay(display_);
}

std::vector<Window> XSession::topLevels(pid_t pid, bool overrideRedirect) const
{
    std::vector<Window> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return found;
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attr{};
        if (!XGetWindowAttributes(display_, children[i], &attr) || attr.map_state != IsViewable
            || static_cast<bool>(attr.override_redirect) != overrideRedirect)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data)
                == Success
            && data != nullptr) {
            // Xlib hands over format 32 data as an array of longs, whatever their size, hence the
            // cast through unsigned long.
            if (items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
                found.push_back(children[i]);
            XFree(data);
        } else if (overrideRedirect) {
            // Menus carry no pid; an application's popup is the only such window on this display.
            found.push_back(children[i]);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

Window XSession::waitForTopLevel(pid_t pid, double timeoutMs) const
{
    const double end = nowMs() + timeoutMs;
    while (nowMs() < end) {
        const auto windows = topLevels(pid);
        // The server lists children from the bottom of the stack up, so with several windows this
        // is the lowest one.
        if (!windows.empty())
            return windows.front();
        sleepMs(1);
    }
    fail("no window of process " + std::to_string(pid) + " appeared");
}

std::optional<Window> XSession::waitForNewTopLevel(pid_t pid, const std::vector<Window>& known,
                                                   bool overrideRedirect, double timeoutMs) const
{
    const double end = nowMs() + timeoutMs;
    while (nowMs() < end) {
        for (const Window w : topLevels(pid, overrideRedirect)) {
            if (std::find(known.begin(), known.end(), w) == known.end())
                return w;
        }
        sleepMs(1);
    }
    return std::nullopt;
}

bool XSession::waitUntilGone(Window window, double timeoutMs) const
{
    const double end = nowMs() + timeoutMs;
    while (nowMs() < end) {
        XWindowAttributes attr{};
        // An unmapped window counts as gone just like a destroyed one.
        if (!XGetWindowAttributes(display_, window, &attr) || attr.map_state != IsViewable)
            return true;
        sleepMs(1);
    }
    return false;
}

XWindowAttributes XSession::attributes(Window window) const
{
    XWindowAttributes attr{};
    if (!XGetWindowAttributes(display_, window, &attr))
        fail("a window went away");
    return attr;
}

Grab XSession::grab(Window window, Rect rect) const
{
    Grab result;
    result.sentMs = nowMs();
    XImage* image = XGetImage(display_, window, rect.x, rect.y, static_cast<unsigned>(rect.width),
                              static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    result.receivedMs = nowMs();
    // A window that cannot be read gives a Grab with times but no pixels, and pollUntil then
    // simply tries again.
    if (image == nullptr)
        return result;
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        fail("expected 32-bit pixels from the virtual display");
    }
    result.pixels.resize(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
    // Copied row by row because the image's rows may be padded beyond the width asked for.
    for (int y = 0; y < rect.height; ++y) {
        std::memcpy(result.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rect.width),
                    image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                    static_cast<std::size_t>(rect.width) * sizeof(std::uint32_t));
    }
    XDestroyImage(image);
    return result;
}

std::optional<Grab> XSession::pollUntil(Window window, Rect rect, const std::function<bool(const Grab&)>& done,
                                        double timeoutMs, double pauseMs) const
{
    const double end = nowMs() + timeoutMs;
    double previous = 0;
    while (nowMs() < end) {
        Grab g = grab(window, rect);
        if (!g.pixels.empty() && done(g)) {
            // Brackets the change: with polls centred on 102 and 109 ms and the second one the
            // first to satisfy done, it came between those two times.
            g.previousMidMs = previous;
            return g;
        }
        previous = g.midMs();
        if (pauseMs > 0)
            sleepMs(pauseMs);
    }
    return std::nullopt;
}

void XSession::focus(Window window) const
{
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    // The position is relative to the parent, which for the windows found by topLevels is the
    // root, so it serves as a screen position for the pointer.
    const XWindowAttributes attr = attributes(window);
    XTestFakeMotionEvent(display_, -1, attr.x + attr.width / 2, attr.y + attr.height / 2, CurrentTime);
    XSync(display_, False);
}

void XSession::key(KeySym sym, bool press) const
{
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0)
        fail("the virtual keyboard has no key for a needed symbol");
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XFlush(display_);
}

void XSession::tap(KeySym sym) const
{
    key(sym, true);
    key(sym, false);
    XSync(display_, False);
}

void XSession::tapWith(KeySym modifier, KeySym sym) const
{
    key(modifier, true);
    key(sym, true);
    key(sym, false);
    // Released last, so that the key goes down and up while the modifier is held.
    key(modifier, false);
    XSync(display_, False);
}

int gameClientTop(const XWindowAttributes& attr)
{
    // The client area sits at the bottom: a window 187 high has it start at row 27.
    return attr.height - kGameClientHeight;
}

void startGame(const XSession& x, pid_t pid, Window window)
{
    // Taken before the keys are sent, so that the popup they open can be told from those already
    // there.
    const auto before = x.topLevels(pid, true);
    x.tapWith(XK_Alt_L, XK_g);
    const auto menu = x.waitForNewTopLevel(pid, before, true, 3000);
    if (!menu)
        fail("Alt+G opened no menu");
    x.tap(XK_s);
    if (!x.waitUntilGone(*menu, 3000))
        fail("the game menu stayed open after S");
    x.focus(window);
}

namespace {

int channelSum(std::uint32_t p)
{
    return static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff));
}

} // namespace

bool isPainted(const Grab& grab)
{
    bool light = false;
    bool dark = false;
    for (const std::uint32_t p : grab.pixels) {
        // The sum runs from 0 to 765. Mid grey 0x808080 gives 384 and counts as neither, so a
        // window of one flat colour never passes.
        const int sum = channelSum(p);
        light = light || sum > 600;
        dark = dark || sum < 200;
    }
    return light && dark;
}

bool isDrawn(const Grab& grab)
{
    // The top byte is masked off because it carries no colour at depth 24.
    return std::any_of(grab.pixels.begin(), grab.pixels.end(), [](std::uint32_t p) { return (p & 0xffffff) != 0; });
}

bool hasBlue(const Grab& grab)
{
    return std::any_of(grab.pixels.begin(), grab.pixels.end(), [](std::uint32_t p) {
        const auto r = (p >> 16) & 0xff;
        const auto g = (p >> 8) & 0xff;
        const auto b = p & 0xff;
        // The limits on red and green keep white and light grey out, though their blue is high
        // too.
        return b >= 160 && r <= 96 && g <= 96;
    });
}

double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return std::nan("");
    // Interpolates between neighbours, for p from 0 to 100 on ascending values. For 10, 20, 30, 40
    // and p = 90 the rank is 2.7, giving 30 + 10 * 0.7 = 37.
    const double rank = p / 100.0 * static_cast<double>(sorted.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(rank));
    const auto hi = static_cast<std::size_t>(std::ceil(rank));
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (rank - static_cast<double>(lo));
}

Summary summarize(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    Summary s;
    // No values leave the summary at zeros, where percentile would give NaN.
    if (values.empty())
        return s;
    s.median = percentile(values, 50);
    s.p90 = percentile(values, 90);
    s.p99 = percentile(values, 99);
    s.min = values.front();
    s.max = values.back();
    return s;
}

std::string fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

void row(std::string_view figure, std::string_view value, std::string_view target, std::string_view verdict)
{
    // Lengths are passed because a string_view need not end in a null character.
    std::printf("@row\t%.*s\t%.*s\t%.*s\t%.*s\n", static_cast<int>(figure.size()), figure.data(),
                static_cast<int>(value.size()), value.data(), static_cast<int>(target.size()), target.data(),
                static_cast<int>(verdict.size()), verdict.data());
    std::fflush(stdout);
}

std::string_view verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace bench
