#include "TaskbarHint.h"

#include "X11Desktop.h"

#include <QString>
#include <QWidget>

namespace tapspire {

namespace {

// Window managers leave a window that skips the taskbar out of Alt+Tab as well (metacity,
// xfwm4, and openbox for the toolbar type its frame needs), and a keyboard player who switched
// away could never come back. The hint is kept only where it costs nothing: no window manager.
bool skippingTheTaskbarIsHarmless(const QString& windowManager)
{
    return windowManager.isEmpty();
}

} // namespace

void hideFromTaskbar(QWidget& window)
{
    const auto desktop = X11Desktop::current();
    if (!desktop || !skippingTheTaskbarIsHarmless(desktop->windowManagerName()))
        return;
    desktop->addInitialState(window, "_NET_WM_STATE_SKIP_TASKBAR");
}

} // namespace tapspire
