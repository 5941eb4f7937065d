#include "WindowPlacement.h"

#include "X11Desktop.h"

#include <QGuiApplication>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QScreen>
#include <QWidget>

#include <chrono>

namespace tapspire {

namespace {

// The window manager answers a frame-size request within a few milliseconds; one that does not
// answer within this is taken to give no frame.
constexpr std::chrono::milliseconds kFrameAnswerWait{200};

bool compositorPlaces()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The frame around a window in device-independent pixels: on X11 as its window manager draws it
// (asked for before the window is mapped, so it appears in its place at once and never jumps),
// elsewhere as Qt knows it.
QMarginsF frameOf(QWidget& window)
{
    if (const auto desktop = X11Desktop::current()) {
        // The window manager counts device pixels.
        const QMargins device = desktop->frameExtents(window, kFrameAnswerWait).value_or(QMargins());
        return QMarginsF(device) / window.devicePixelRatioF();
    }
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return QMarginsF(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
}

QPointF exactCentre(const QRect& rect)
{
    return {rect.x() + rect.width() / 2.0, rect.y() + rect.height() / 2.0};
}

} // namespace

void WindowPlacement::centreOnScreen(QWidget& window)
{
    if (compositorPlaces())
        return;
    if (const QScreen* screen = window.screen())
        centreFrameAt(window, exactCentre(screen->availableGeometry()));
}

void WindowPlacement::centreOver(QWidget& window, const QWidget& owner)
{
    if (compositorPlaces())
        return;
    centreFrameAt(window, exactCentre(owner.frameGeometry()));
}

void WindowPlacement::centreFrameAt(QWidget& window, const QPointF& centre)
{
    // The native window must exist before its frame can be asked for.
    window.winId();
    const QMarginsF frame = frameOf(window);
    const QSizeF outer = QSizeF(window.size()).grownBy(frame);
    const QPointF inside = centre - QPointF(outer.width() / 2, outer.height() / 2)
                           + QPointF(frame.left(), frame.top());
    // Placed by its inside: before the first map Qt knows no frame and would take a position
    // given for the frame as the inside's.
    window.setGeometry(QRect(inside.toPoint(), window.size()));
}

} // namespace tapspire
