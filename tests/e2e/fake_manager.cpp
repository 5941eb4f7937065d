// Announces a window manager on the X server without managing anything: the EWMH check window
// with a name, and the list of what it supports. With "--frame-requests" the list holds
// _NET_REQUEST_FRAME_EXTENTS, which this manager never answers; with "--answer-frame-requests-after
// MS" it lists it too and answers each request MS milliseconds late, as a manager slowed down by
// a busy machine does, with a frame 4 px wide and a title bar 24 px high, printing "asked" as each
// request comes and "answered" once it is answered. With
// "--focus-nowhere-after-popups" it leaves the keyboard with nobody each time a popup (an
// override-redirect window, such as an open menu) goes away, as a manager that has not yet decided
// where the focus goes next does. Prints "ready" once announced; stays until its input ends.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Answers every frame-size request `late` after it came, until standard input ends.
void answerLate(Display* display, std::chrono::milliseconds late)
{
    const Window root = DefaultRootWindow(display);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // Client messages sent to the root for the window manager reach whoever watches its children.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::vector<std::pair<Clock::time_point, Window>> due;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == request) {
                due.emplace_back(Clock::now() + late, event.xclient.window);
                std::printf("asked\n");
                std::fflush(stdout);
            }
        }
        const auto now = Clock::now();
        for (auto each = due.begin(); each != due.end();) {
            if (each->first > now) {
                ++each;
                continue;
            }
            const long edges[] = {4, 4, 24, 4}; // left, right, top, bottom
            XChangeProperty(display, each->second, extents, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(edges), 4);
            XFlush(display);
            std::printf("answered\n");
            std::fflush(stdout);
            each = due.erase(each);
        }
        int timeout = -1;
        for (const auto& [when, window] : due) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
            timeout = timeout < 0 ? static_cast<int>(std::max<long long>(left, 0)) : std::min(timeout, static_cast<int>(std::max<long long>(left, 0)));
        }
        pollfd ready[] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        ::poll(ready, 2, timeout);
        if ((ready[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return;
        }
    }
}

// Until stdin ends: each time an override-redirect window is unmapped, the keyboard goes to nobody.
void dropFocusAfterPopups(Display* display, Window root)
{
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::set<Window> popups;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.override_redirect)
                popups.insert(event.xcreatewindow.window);
            else if (event.type == MapNotify && event.xmap.override_redirect)
                popups.insert(event.xmap.window);
            else if (event.type == DestroyNotify)
                popups.erase(event.xdestroywindow.window);
            else if (event.type == UnmapNotify && popups.count(event.xunmap.window) > 0) {
                XSetInputFocus(display, None, RevertToNone, CurrentTime);
                XSync(display, False);
                std::printf("focus nowhere\n");
                std::fflush(stdout);
            }
        }
        if (poll(fds, 2, -1) < 0)
            return;
        if (fds[1].revents != 0) {
            char buffer[256];
            if (read(0, buffer, sizeof buffer) <= 0)
                return;
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const bool answers = argc > 2 && std::strcmp(argv[1], "--answer-frame-requests-after") == 0;
    const bool frameRequests = answers || (argc > 1 && std::strcmp(argv[1], "--frame-requests") == 0);
    const bool focusNowhere = argc > 1 && std::strcmp(argv[1], "--focus-nowhere-after-popups") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "fake_manager: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    Window check = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom checkAtom = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const char name[] = "FakeManager";
    XChangeProperty(display, check, nameAtom, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(name),
                    static_cast<int>(std::strlen(name)));
    XChangeProperty(display, check, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    std::vector<Atom> supported{checkAtom, nameAtom, XInternAtom(display, "_NET_FRAME_EXTENTS", False)};
    if (frameRequests)
        supported.push_back(XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False));
    XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(supported.data()), static_cast<int>(supported.size()));
    XChangeProperty(display, root, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    if (focusNowhere) {
        dropFocusAfterPopups(display, root);
    } else if (answers) {
        answerLate(display, std::chrono::milliseconds(std::atoi(argv[2])));
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
    }
    XCloseDisplay(display);
    return 0;
}
