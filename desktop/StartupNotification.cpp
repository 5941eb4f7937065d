/*
 * Carries a launch id from the environment to the window and then to the launcher. The order is
 * takeFromEnvironment(), nameOn() before the window is shown, and complete() once it has appeared.
 * An empty id turns the last two into no-ops, and complete() empties it, so a second call sends
 * nothing.
 */
#include "StartupNotification.h"

#include "DesktopLog.h"
#include "X11Properties.h"

#include <QWidget>

#include <utility>

namespace tapspire {

namespace {

constexpr char kVariable[] = "DESKTOP_STARTUP_ID";

// Whether Qt will run on X11: chosen, or the only display there is.
bool onX11()
{
    // A set QT_QPA_PLATFORM decides alone: with "wayland" the answer is false even where DISPLAY
    // is set.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return qgetenv("QT_QPA_PLATFORM").startsWith("xcb");
    return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

StartupNotification::StartupNotification(QByteArray id)
    : id_(std::move(id))
{
}

StartupNotification StartupNotification::takeFromEnvironment()
{
    if (!qEnvironmentVariableIsSet(kVariable) || !onX11())
        return StartupNotification({});
    QByteArray id = qgetenv(kVariable);
    qunsetenv(kVariable);
    return StartupNotification(std::move(id));
}

void StartupNotification::nameOn(const X11Properties& x11, QWidget& window) const
{
    if (!id_.isEmpty())
        x11.setStartupId(window, id_);
}

void StartupNotification::complete(const X11Properties& x11)
{
    if (id_.isEmpty())
        return;
    qCDebug(lcDesktop, "launch %s complete", id_.constData());
    x11.sendStartupMessage("remove: ID=" + id_);
    id_.clear();
}

} // namespace tapspire
