/*
 * Keeps the window's skip-taskbar state in step with what Desktop answers, on X11 only. The
 * decision is taken at each show event and again when the window manager changes; both filters
 * only observe and let the event continue.
 */
#include "TaskbarHint.h"

#include "Desktop.h"
#include "X11Desktop.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace tapspire {

TaskbarHint::TaskbarHint(QWidget& window)
    : QObject(&window)
    , window_(window)
{
    const auto desktop = X11Desktop::current();
    // Elsewhere than on X11 neither filter is installed, so the object stays idle.
    if (!desktop)
        return;
    desktop->watchRootProperties();
    window_.installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TaskbarHint::~TaskbarHint()
{
    // Has no effect when the constructor returned before installing the filter.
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
    // Until the native window exists there is nothing to update, and the show event decides later.
    if (eventType != "xcb_generic_event_t" || window_.windowHandle() == nullptr)
        return false;
    const auto desktop = X11Desktop::current();
    if (desktop && desktop->isWindowManagerChange(message)) {
        qCDebug(lcDesktop, "taskbar: the window manager changed");
        decide();
    }
    return false;
}

void TaskbarHint::decide()
{
    const auto desktop = X11Desktop::current();
    if (!desktop)
        return;
    // Both answers are passed on, not just true, because the decision can be repeated for a window
    // that already carries the state.
    desktop->setState(window_, "_NET_WM_STATE_SKIP_TASKBAR", Desktop::current().keepsOffTheTaskbar());
}

} // namespace tapspire
