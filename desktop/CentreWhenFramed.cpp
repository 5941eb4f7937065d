#include "CentreWhenFramed.h"

#include "DesktopLog.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLineF>
#include <QWidget>

#include <cmath>
#include <memory>
#include <utility>

namespace tapspire {

namespace {

// A frame centred by the manager lies within a pixel or two of the centre asked for (the window's
// position is whole logical pixels, and the manager halves the frame's size); one placed by the
// window's inside sits half a title bar, 18 px or more, off.
constexpr double kCentredWithin = 2.0;
// Asked again no more often than this for one window, should the manager keep it elsewhere.
constexpr int kMostRequests = 3;

} // namespace

CentreWhenFramed::CentreWhenFramed(X11Desktop x11)
    : x11_(std::move(x11))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

void CentreWhenFramed::watch(const X11Desktop& x11, QWidget& window, QPointF nativeCentre)
{
    // One for the program's X11 connection, for as long as the application runs.
    static std::unique_ptr<CentreWhenFramed> instance;
    if (!instance)
        instance.reset(new CentreWhenFramed(x11));
    const auto id = static_cast<std::uint32_t>(window.winId());
    instance->watched_[id] = Watched{nativeCentre, 0, std::nullopt};
    QObject::connect(&window, &QObject::destroyed, qApp, [id] {
        if (instance)
            instance->watched_.erase(id);
    });
}

bool CentreWhenFramed::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (eventType != "xcb_generic_event_t" || watched_.empty())
        return false;
    const std::optional<std::uint32_t> window = x11_.placementChangeWindow(message);
    if (!window)
        return false;
    const auto found = watched_.find(*window);
    if (found == watched_.end())
        return false;
    const std::optional<QPointF> centre = x11_.frameCentre(*window);
    if (!centre)
        return false;
    Watched& watched = found->second;
    const QPointF off = *centre - watched.centre;
    if (std::abs(off.x()) <= kCentredWithin && std::abs(off.y()) <= kCentredWithin) {
        watched_.erase(found);
        return false;
    }
    if (watched.askedWhenAt && QLineF(*watched.askedWhenAt, *centre).length() < kCentredWithin)
        return false;
    if (watched.asked == kMostRequests) {
        qCDebug(lcDesktop, "placement: window 0x%x stays off centre by (%g, %g)", *window, off.x(), off.y());
        watched_.erase(found);
        return false;
    }
    ++watched.asked;
    watched.askedWhenAt = *centre;
    qCDebug(lcDesktop, "placement: window 0x%x framed off centre by (%g, %g); its centre asked for again", *window,
            off.x(), off.y());
    x11_.requestCentredPosition(*window, watched.centre);
    return false;
}

} // namespace tapspire
