// A desktop panel: a dock window along one edge of the screen that reserves its strip, so the
// window manager's work area is smaller than the screen. Usage: dock_panel top|bottom|left|right
// THICKNESS. Prints "ready" once the panel is mapped and stays until it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// _NET_WM_STRUT_PARTIAL: left, right, top, bottom, then the start and end of each strip along
// its edge, in that order.
enum Edge { Left, Right, Top, Bottom };
constexpr int kStrutFields = 12;

int edgeNamed(const char* name)
{
    constexpr std::array<const char*, 4> names{"left", "right", "top", "bottom"};
    for (int edge = Left; edge <= Bottom; ++edge) {
        if (std::strcmp(name, names[static_cast<std::size_t>(edge)]) == 0)
            return edge;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    const int edge = argc == 3 ? edgeNamed(argv[1]) : -1;
    const int thickness = argc == 3 ? std::atoi(argv[2]) : 0;
    if (edge < 0 || thickness <= 0) {
        std::fprintf(stderr, "usage: %s top|bottom|left|right THICKNESS\n", argc > 0 ? argv[0] : "dock_panel");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);

    int x = 0;
    int y = 0;
    int w = width;
    int h = height;
    std::array<long, kStrutFields> strut{};
    strut[static_cast<std::size_t>(edge)] = thickness;
    const bool across = edge == Top || edge == Bottom;
    const std::size_t spanStart = 4 + 2 * static_cast<std::size_t>(edge);
    strut[spanStart] = 0;
    strut[spanStart + 1] = (across ? width : height) - 1;
    switch (edge) {
    case Left:
        w = thickness;
        break;
    case Right:
        x = width - thickness;
        w = thickness;
        break;
    case Top:
        h = thickness;
        break;
    default:
        y = height - thickness;
        h = thickness;
        break;
    }

    const Window panel = XCreateSimpleWindow(display, RootWindow(display, screen), x, y,
                                             static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                             BlackPixel(display, screen), BlackPixel(display, screen));
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut.data()), kStrutFields);
    // Managers that predate the partial strut read the first four fields alone.
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut.data()), 4);
    XSelectInput(display, panel, StructureNotifyMask);
    XMapWindow(display, panel);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}
