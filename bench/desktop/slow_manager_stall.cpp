// How long the game's main thread stops handling events while a window manager is slow to tell
// the size of a frame: a manager that answers each frame-size request 500 ms late runs beside
// the game, and the game's windows are pinged (_NET_WM_PING, which Qt answers on the main
// thread) every few milliseconds from the start until the window shows, and from the last Enter
// of a game until the result message shows. The longest time a ping waited for its answer is
// the longest stall.
#include "x_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Two threads share the work: run() drives the game through its start, a whole game and the result
// message, while a Pinger thread keeps pinging the game's windows over a second X connection. They
// meet in the current phase, which is stamped on each ping as it is sent, and in the table of
// longest waits, which is kept per phase. run() moves the phase along as the game advances and
// reads both waits at the end, while the Pinger still exists.
constexpr double kPingEveryMs = 2;

// Pings every window of a process that takes pings, on a connection of its own, and keeps the
// longest wait for an answer of the pings sent during each phase.
class Pinger {
public:
    explicit Pinger(pid_t pid)
        : pid_(pid)
        , thread_([this] { run(); })
    {
    }
    // The join has to finish before the members go away, since the thread uses them until its last
    // pass.
    ~Pinger()
    {
        stop_ = true;
        thread_.join();
    }

    // Affects only pings sent from now on; those still unanswered keep the phase they were sent
    // in.
    void phase(int phase) { phase_ = phase; }
    // A phase for which nothing was noted reads as 0.
    double longestMs(int phase)
    {
        const std::lock_guard lock(mutex_);
        return longest_[phase];
    }

private:
    void run()
    {
        Display* display = XOpenDisplay(nullptr);
        const Window root = DefaultRootWindow(display);
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
        // Qt sends its answer to the root for whoever watches the root's own structure.
        XSelectInput(display, root, StructureNotifyMask);
        // The protocol has the client send the message's data back unchanged, so a serial in the
        // timestamp's place tells which ping an answer belongs to.
        long serial = 1;
        std::map<long, std::pair<double, int>> outstanding;
        while (!stop_) {
            Window parent = 0;
            Window rootBack = 0;
            Window* children = nullptr;
            unsigned count = 0;
            XQueryTree(display, root, &rootBack, &parent, &children, &count);
            for (unsigned i = 0; i < count; ++i) {
                if (!takesPings(display, children[i], pidAtom, ping))
                    continue;
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = static_cast<long>(ping);
                event.xclient.data.l[1] = serial;
                event.xclient.data.l[2] = static_cast<long>(children[i]);
                // With an empty event mask the server delivers the event to the client that
                // created the window.
                XSendEvent(display, children[i], False, NoEventMask, &event);
                // A ping sent in kStart at 100 ms and answered at 130 ms counts as 30 ms for
                // kStart, even if the phase has changed by then.
                outstanding[serial++] = {bench::nowMs(), phase_.load()};
            }
            if (children != nullptr)
                XFree(children);
            // Pushes the buffered pings out and brings in the answers that have already reached
            // the server, so the loop below can drain them without blocking.
            XSync(display, False);
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != ClientMessage || event.xclient.message_type != protocols
                    || static_cast<Atom>(event.xclient.data.l[0]) != ping)
                    continue;
                const auto sent = outstanding.find(event.xclient.data.l[1]);
                if (sent == outstanding.end())
                    continue;
                note(sent->second.second, bench::nowMs() - sent->second.first);
                outstanding.erase(sent);
            }
            // A ping not answered yet has waited at least this long.
            for (const auto& [each, sent] : outstanding)
                note(sent.second, bench::nowMs() - sent.first);
            // The pause bounds the precision: in a 40 ms stall the first ping may go out some 2 ms
            // late and so show about 38 ms.
            bench::sleepMs(kPingEveryMs);
        }
        XCloseDisplay(display);
    }

    bool takesPings(Display* display, Window window, Atom pidAtom, Atom ping) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool ours = false;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success && data != nullptr && items == 1) {
            // Xlib hands back 32-bit property items as an array of long, even where long has 64
            // bits.
            ours = static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid_;
        }
        // Xlib may allocate a buffer even for an empty property, so it is freed whatever the
        // checks above found.
        if (data != nullptr)
            XFree(data);
        if (!ours)
            return false;
        Atom* list = nullptr;
        int listed = 0;
        bool takes = false;
        if (XGetWMProtocols(display, window, &list, &listed) != 0) {
            takes = std::find(list, list + listed, ping) != list + listed;
            XFree(list);
        }
        return takes;
    }

    void note(int phase, double ms)
    {
        const std::lock_guard lock(mutex_);
        longest_[phase] = std::max(longest_[phase], ms);
    }

    pid_t pid_;
    std::atomic<int> phase_{0};
    std::atomic<bool> stop_{false};
    // Guards longest_, which the ping thread writes and the main thread reads.
    std::mutex mutex_;
    std::map<int, double> longest_;
    // Declared last so that the other members are initialized before the thread starts using them.
    std::thread thread_;
};

// kOther is 0, the value phase_ starts with; its waits are collected but not reported.
enum Phase { kOther, kStart, kResult };

int run(int argc, char* argv[])
{
    const std::string game = bench::option(argc, argv, "--game", TAPSPIRE_BLITZ_PATH);
    const int lateMs = bench::option(argc, argv, "--late", 500);

    bench::VirtualDisplay display;
    const std::string manager = std::string(FAKE_MANAGER_PATH) + " --answer-frame-requests-after "
                                + std::to_string(lateMs) + " >/dev/null";
    FILE* managerInput = popen(manager.c_str(), "w");
    bench::XSession x;
    const Atom check = XInternAtom(x.display(), "_NET_SUPPORTING_WM_CHECK", False);
    // Waits for the manager to announce itself on the root window, so the game does not start
    // without one. 1000 pauses of 5 ms give it at least 5 s.
    for (int tries = 0;; ++tries) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(x.display(), DefaultRootWindow(x.display()), check, 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &data);
        if (data != nullptr)
            XFree(data);
        if (items == 1)
            break;
        if (tries == 1000)
            bench::fail("the slow window manager did not start");
        bench::sleepMs(5);
    }

    double startStall = 0;
    double resultStall = 0;
    double resultShownMs = 0;
    {
        // The child is declared before the pinger, so the pinger's thread has ended by the time
        // the child is destroyed.
        bench::Child child({game});
        Pinger pinger(child.pid());
        pinger.phase(kStart);
        const double launched = bench::nowMs();
        const Window window = x.waitForTopLevel(child.pid(), 10000);
        const double shown = bench::nowMs() - launched;
        // Stays in kStart a little longer, so a stall that begins just as the window shows is
        // still caught.
        bench::sleepMs(50);
        pinger.phase(kOther);
        x.focus(window);
        bench::startGame(x, child.pid(), window);
        // 29 Enters here and the timed one below make 30 prompts.
        for (int word = 0; word < 29; ++word) {
            x.tap(XK_Return);
            bench::sleepMs(30);
        }
        // Lets the work of the earlier Enters drain, so it is not charged to kResult.
        bench::sleepMs(100);
        pinger.phase(kResult);
        const double lastEnter = bench::nowMs();
        x.tap(XK_Return);
        if (!x.waitForNewTopLevel(child.pid(), {window}, false, 5000))
            bench::fail("the result message did not appear after the last prompt");
        resultShownMs = bench::nowMs() - lastEnter;
        bench::sleepMs(50);
        pinger.phase(kOther);
        // Read only now because a late answer to a kStart ping can raise that figure after the
        // phase has ended.
        startStall = pinger.longestMs(kStart);
        resultStall = pinger.longestMs(kResult);
        std::printf("window shown %.0f ms after the launch\n", shown);
    }
    // Closes the manager's standard input and waits for it to exit; the game is already gone by
    // then.
    pclose(managerInput);
    std::printf("result message shown %.0f ms after the last Enter\n", resultShownMs);
    bench::row("longest main-thread stall at start, manager 500 ms late", bench::fixed(startStall, 0) + " ms",
               "< 50 ms", bench::verdict(startStall < 50));
    bench::row("longest main-thread stall at the result message, manager 500 ms late",
               bench::fixed(resultStall, 0) + " ms", "< 50 ms", bench::verdict(resultStall < 50));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return bench::guarded([&] { return run(argc, argv); });
}
