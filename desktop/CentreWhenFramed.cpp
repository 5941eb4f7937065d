/*
 * Listens to native events for one window and repeats a placement check after each event that
 * concerns it, until the check reports that it is finished or the deadline timer ends it. The
 * parent window owns the object, which otherwise deletes itself through stop.
 */
#include "CentreWhenFramed.h"

#include "X11Placement.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace tapspire {

void CentreWhenFramed::watch(X11Placement& placement, QWidget& window, QPointF nativeCentre)
{
    // A window shown again is watched afresh.
    for (auto* earlier : window.findChildren<CentreWhenFramed*>(QString(), Qt::FindDirectChildrenOnly))
        earlier->stop();
    new CentreWhenFramed(placement, window, nativeCentre);
}

CentreWhenFramed::CentreWhenFramed(X11Placement& placement, QWidget& window, QPointF nativeCentre)
    : QObject(&window)
    , placement_(placement)
    , window_(static_cast<std::uint32_t>(window.winId()))
    , check_(placement_, window_, nativeCentre, FramedCentring::Clock::now())
    , deadline_(new QTimer(this))
{
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (!check_.checkDeadline(FramedCentring::Clock::now()))
            stop();
    });
    deadline_->start(std::chrono::duration_cast<std::chrono::milliseconds>(FramedCentring::kDeadline));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CentreWhenFramed::~CentreWhenFramed()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void CentreWhenFramed::stop()
{
    if (stopped_)
        return;
    // Deletion waits for the event loop, since stop may run inside this object's own filter or
    // timer callback; until then the flag turns late events away.
    stopped_ = true;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    deleteLater();
}

bool CentreWhenFramed::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (stopped_ || eventType != "xcb_generic_event_t")
        return false;
    if (placement_.placementChangeWindow(message) != window_)
        return false;
    if (!check_.check(FramedCentring::Clock::now()))
        stop();
    // False in every case, so Qt still handles the event itself.
    return false;
}

} // namespace tapspire
