/*
 * Sets or clears the skip-taskbar state of the window, from an answer asked of the session anew
 * each time. Two filters lead to decide(): one on the window, for its Show event, and one on
 * native events, for a change of window manager. Neither consumes what it sees, and off X11
 * neither is installed.
 */
#include "TaskbarHint.h"

#include "DesktopSession.h"
#include "DesktopLog.h"
#include "X11Desktop.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace tapspire {

TaskbarHint::TaskbarHint(QWidget& window, DesktopSession& desktop)
    : QObject(&window)
    , window_(window)
    , desktop_(desktop)
{
    if (desktop_.x11() == nullptr)
        return;
    desktop_.x11()->properties().watchRootProperties();
    window_.installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TaskbarHint::~TaskbarHint()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TaskbarHint::eventFilter(QObject* watched, QEvent* event)
{
    // Sent before the window is mapped, while its state is still the application's to write.
    if (watched == &window_ && event->type() == QEvent::Show)
        decide();
    return false;
}

bool TaskbarHint::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    // A window without a handle has nothing to write the state on yet; its Show event decides
    // later.
    if (eventType != "xcb_generic_event_t" || window_.windowHandle() == nullptr || desktop_.x11() == nullptr)
        return false;
    if (desktop_.x11()->properties().isWindowManagerChange(message)) {
        qCDebug(lcDesktop, "taskbar: the window manager changed");
        decide();
    }
    return false;
}

void TaskbarHint::decide()
{
    const Desktop desktop = desktop_.now();
    if (!desktop.x11())
        return;
    // Called with false as well, so a hint set under an earlier window manager can be withdrawn.
    desktop.x11()->properties().setState(window_, "_NET_WM_STATE_SKIP_TASKBAR", desktop.keepsOffTheTaskbar());
}

} // namespace tapspire
