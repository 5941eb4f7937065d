/*
 * On X11, gives a window the type that leaves only a close box, if the desktop names one.
 */
#include "FrameButtons.h"

#include "Desktop.h"
#include "X11Desktop.h"

namespace tapspire {

void keepOnlyTheCloseBox(QWidget& window)
{
    const auto x11 = X11Desktop::current();
    if (!x11)
        return;
    if (const char* type = Desktop::current().closeBoxOnlyWindowType())
        x11->setInitialType(window, type);
}

} // namespace tapspire
