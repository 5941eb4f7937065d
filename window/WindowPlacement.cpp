#include "WindowPlacement.h"

#include "X11Desktop.h"

#include <QGuiApplication>
#include <QPointF>
#include <QRectF>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <cmath>

namespace tapspire {

namespace {

// The window manager answers a frame-size request within a few milliseconds; one that does not
// answer within this is taken to give no frame.
constexpr std::chrono::milliseconds kFrameAnswerWait{200};

bool compositorPlaces()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The frame around a window: on X11 as its window manager draws it (asked for before the
// window is mapped, so it appears in its place at once and never jumps), elsewhere as Qt knows it.
QMargins frameOf(QWidget& window)
{
    if (const auto desktop = X11Desktop::current())
        return desktop->frameExtents(window, kFrameAnswerWait).value_or(QMargins());
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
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
    const QMargins frame = frameOf(window);
    const QSize outer = window.size().grownBy(frame);
    const QPoint frameTopLeft(static_cast<int>(std::lround(centre.x() - outer.width() / 2.0)),
                              static_cast<int>(std::lround(centre.y() - outer.height() / 2.0)));
    // Placed by its inside: before the first map Qt knows no frame and would take a position
    // given for the frame as the inside's.
    window.setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), window.size()));
}

} // namespace tapspire
