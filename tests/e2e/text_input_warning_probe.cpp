// Preloaded into tapspire-blitz by the GNOME-without-Xwayland test. As the program's event loop
// starts, before the player can open a menu, it warns as Qt 6.8's Wayland platform warns when
// GNOME's mutter reports text input leaving a surface the program has closed, through the same
// logging category: whether the line reaches the terminal is left to the logging rules in force
// then, as it is for Qt's own warning. Every Qt release the tests run on says it, including those
// whose Wayland platform does not.
#include <QApplication>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace {

Q_LOGGING_CATEGORY(lcTextInput, "qt.qpa.wayland.textinput")

} // namespace

int QApplication::exec()
{
    qCWarning(lcTextInput, "Got leave event for surface 0x0");
    using Exec = int (*)();
    static const auto real = reinterpret_cast<Exec>(dlsym(RTLD_NEXT, "_ZN12QApplication4execEv"));
    return real();
}
