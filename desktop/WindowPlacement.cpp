#include "WindowPlacement.h"

#include "DesktopSession.h"
#include "X11Desktop.h"

#include <QMarginsF>
#include <QPointF>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <chrono>

namespace tapspire {

namespace {

// A window manager answers a frame-size request within a few milliseconds, but one starved of the
// processor by other desktops starting beside it was seen to take over 200 ms; a window shown a
// moment later is better than one shown off centre. Only a manager that lists the request is asked.
constexpr std::chrono::milliseconds kFrameAnswerWait{1000};

QPointF exactCentre(const QRect& rect)
{
    return {rect.x() + rect.width() / 2.0, rect.y() + rect.height() / 2.0};
}

} // namespace

WindowPlacement::WindowPlacement(DesktopSession& desktop)
    : desktop_(desktop)
{
}

void WindowPlacement::centreOnScreen(QWidget& window) const
{
    if (const QScreen* screen = window.screen())
        centreFrameAt(window, exactCentre(screen->availableGeometry()));
}

void WindowPlacement::centreOver(QWidget& window, const QWidget& owner) const
{
    centreFrameAt(window, exactCentre(owner.frameGeometry()));
}

void WindowPlacement::shown(QWidget& window) const
{
    if (X11Desktop* x11 = desktop_.x11())
        x11->placement().finishCentring(window);
}

void WindowPlacement::centreFrameAt(QWidget& window, const QPointF& centre) const
{
    const Desktop desktop = desktop_.now();
    const Desktop::Placement route = desktop.placement();
    if (route == Desktop::Placement::ByCompositor)
        return;
    // The native window must exist before its hints can be written or its frame asked for.
    window.winId();
    X11Desktop* x11 = desktop.x11();
    const QSizeF size = window.size();
    QMarginsF frame;
    if (route == Desktop::Placement::MeasuredFrame && x11) {
        // The window manager counts device pixels.
        frame = QMarginsF(x11->frameSize().frameExtents(window, kFrameAnswerWait).value_or(QMargins())) / window.devicePixelRatioF();
    }
    const QSizeF outer = size.grownBy(frame);
    const QPointF inside = centre - QPointF(outer.width() / 2, outer.height() / 2) + QPointF(frame.left(), frame.top());
    // Placed by its inside: before the first map Qt knows no frame and would take a position
    // given for the frame as the inside's.
    window.setGeometry(QRect(inside.toPoint(), window.size()));
    // With no frame measured the window is centred on the point, and the manager centres its
    // frame on the window.
    if (route == Desktop::Placement::CentreGravity && x11) {
        x11->placement().centreFrameWhenMapped(window);
        if (desktop.centresAgainOnceFramed()) {
            // Qt scales positions on a screen from the screen's corner, which it leaves in place.
            const QPointF corner = window.screen() != nullptr ? QPointF(window.screen()->geometry().topLeft()) : QPointF();
            x11->placement().checkOnceFramed(window, corner + (centre - corner) * window.devicePixelRatioF());
        }
    }
}

} // namespace tapspire
