/*
 * Builds a fresh Desktop from Qt's platform name, the session variable and the X11 manager's
 * properties. Each one borrows x11_ and noted_, so it must not outlive the session.
 */
#include "DesktopSession.h"

#include "DesktopLog.h"
#include "X11Desktop.h"

#include <QGuiApplication>

#include <utility>

namespace tapspire {

DesktopSession::DesktopSession()
    : x11_(X11Desktop::open())
{
}

// Defined here because destroying the unique_ptr needs X11Desktop's full type, which the header
// only declares.
DesktopSession::~DesktopSession() = default;

Desktop DesktopSession::now()
{
    Desktop::Seen seen;
    seen.platform = QGuiApplication::platformName();
    seen.session = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (x11_) {
        X11Properties::WindowManager manager = x11_->properties().windowManager();
        seen.windowManager = std::move(manager.name);
        seen.windowManagerVersion = std::move(manager.version);
        seen.answersFrameRequests = manager.answersFrameRequests;
    }

    const QString described =
        QStringLiteral("%1, window manager \"%2\"%3, session \"%4\"")
            .arg(seen.platform, seen.windowManager,
                 seen.windowManagerVersion.isEmpty() ? QString()
                                                     : QStringLiteral(" version %1").arg(seen.windowManagerVersion),
                 seen.session);
    // now() runs for each decision taken, so the description is logged only when it differs from
    // the last one.
    if (described != lastSeen_) {
        lastSeen_ = described;
        qCDebug(lcDesktop, "desktop: %s", qUtf8Printable(described));
    }
    return Desktop(std::move(seen), x11_.get(), &noted_);
}

} // namespace tapspire
