#include "TaskbarHint.h"

#include "X11Desktop.h"

#include <QStringList>
#include <QWidget>

namespace tapspire {

namespace {

// Some window managers leave a window that skips the taskbar out of Alt+Tab as well, and a
// keyboard player who switched away could never come back. The hint is kept only where it
// costs nothing: no window manager at all, or one that still cycles to such windows, also when
// they are minimised (openbox).
bool skippingTheTaskbarIsHarmless(const QString& windowManager)
{
    static const QStringList kStillInAltTab{QString(), QStringLiteral("Openbox")};
    return kStillInAltTab.contains(windowManager);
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
