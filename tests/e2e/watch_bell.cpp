// Prints one line for every bell the X server rings, as XKB reports it to its clients. The
// server rings no speaker under Xvfb, but it still tells every client that asked; xdotool and
// xprop have no way to listen for that.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argc > 0 ? argv[0] : "watch_bell");
        return 1;
    }
    int xkbEvent = 0;
    int opcode = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &xkbEvent, &error, &major, &minor)) {
        std::fprintf(stderr, "%s: the X server has no XKB\n", argv[0]);
        return 1;
    }
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    // The caller waits for this line before it makes the program ring.
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == xkbEvent && reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbBellNotify) {
            const auto& bell = *reinterpret_cast<XkbBellNotifyEvent*>(&event);
            std::printf("bell window=0x%lx percent=%d\n", bell.window, bell.percent);
            std::fflush(stdout);
        }
    }
}
