#include "TaskbarHint.h"

#include "Desktop.h"
#include "DesktopLog.h"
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
    // Only the connection is needed here; what to decide is asked of the desktop each time.
    x11_ = X11Desktop::current();
    if (x11_ == nullptr)
        return;
    x11_->properties().watchRootProperties();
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
    if (eventType != "xcb_generic_event_t" || window_.windowHandle() == nullptr || x11_ == nullptr)
        return false;
    if (x11_->properties().isWindowManagerChange(message)) {
        qCDebug(lcDesktop, "taskbar: the window manager changed");
        decide();
    }
    return false;
}

void TaskbarHint::decide()
{
    const Desktop desktop = Desktop::current();
    if (!desktop.x11())
        return;
    desktop.x11()->properties().setState(window_, "_NET_WM_STATE_SKIP_TASKBAR", desktop.keepsOffTheTaskbar());
}

} // namespace tapspire
