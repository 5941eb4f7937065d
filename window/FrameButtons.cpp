#include "FrameButtons.h"

#include "X11Desktop.h"

#include <QString>

namespace tapspire {

void keepOnlyTheCloseBox(QWidget& window)
{
    const auto desktop = X11Desktop::current();
    if (!desktop)
        return;
    // openbox draws a minimise and a maximise box on every normal or dialog window whatever its
    // hints ask; a minimised game, kept off the taskbar, would leave nothing to click to get it
    // back. It leaves them off a toolbar window only, which it still frames with a title bar and
    // a close box, places like any other window and offers in Alt+Tab.
    if (desktop->windowManagerName() == QLatin1String("Openbox"))
        desktop->setInitialType(window, "_NET_WM_WINDOW_TYPE_TOOLBAR");
}

} // namespace tapspire
