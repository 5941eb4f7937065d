/*
 * Gives a window its initial X11 type when the current desktop names one, and otherwise leaves it
 * alone.
 */
#include "FrameButtons.h"

#include "DesktopSession.h"
#include "X11Desktop.h"

namespace tapspire {

void keepOnlyTheCloseBox(QWidget& window, DesktopSession& desktop)
{
    if (desktop.x11() == nullptr)
        return;
    if (const char* type = desktop.now().closeBoxOnlyWindowType())
        desktop.x11()->properties().setInitialType(window, type);
}

} // namespace tapspire
