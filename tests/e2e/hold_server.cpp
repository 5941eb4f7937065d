// Holds the X server for this client alone, so that what other clients ask of it waits while
// this one presses keys: a key pressed meanwhile goes where the server sends keys until it
// has seen those requests, such as a keyboard grab a program is letting go of.
// Commands, one a line on standard input, each answered with one line on standard output:
//   hold              -> "held"      the server serves this client alone
//   press KEYSYM...   -> "pressed"   presses and releases each key in turn
//   release           -> "released"  the server serves every client again
// The server is released when the input ends, too.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char* argv[])
{
    const char* self = argc > 0 ? argv[0] : "hold_server";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", self);
        return 1;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "%s: the X server has no XTEST\n", self);
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "hold") {
            XGrabServer(display);
            XSync(display, False);
            std::puts("held");
        } else if (command == "press") {
            std::string name;
            while (words >> name) {
                const KeySym sym = XStringToKeysym(name.c_str());
                const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
                if (code == 0) {
                    std::fprintf(stderr, "%s: no key for '%s'\n", self, name.c_str());
                    XUngrabServer(display);
                    XCloseDisplay(display);
                    return 1;
                }
                XTestFakeKeyEvent(display, code, True, CurrentTime);
                XTestFakeKeyEvent(display, code, False, CurrentTime);
            }
            XSync(display, False);
            std::puts("pressed");
        } else if (command == "release") {
            XUngrabServer(display);
            XSync(display, False);
            std::puts("released");
        } else {
            std::fprintf(stderr, "%s: unknown command '%s'\n", self, command.c_str());
            break;
        }
        std::fflush(stdout);
    }
    XUngrabServer(display);
    XCloseDisplay(display);
    return 0;
}
