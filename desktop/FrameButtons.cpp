#include "FrameButtons.h"

#include "Desktop.h"
#include "X11Desktop.h"

namespace tapspire {

void keepOnlyTheCloseBox(QWidget& window)
{
    const Desktop desktop = Desktop::current();
    if (!desktop.x11())
        return;
    if (const char* type = desktop.closeBoxOnlyWindowType())
        desktop.x11()->properties().setInitialType(window, type);
}

} // namespace tapspire
