/*
 * Follows one window from its show until its frame is centred, has moved after a second request,
 * or the deadline passes. check() tests the deadline first, then compares the frame's centre with
 * centre_ or, once a request is out, with askedWhenAt_. Once end() has run, both checks return
 * false.
 */
#include "FramedCentring.h"

#include "DesktopLog.h"
#include "FramedWindows.h"

#include <cmath>

namespace tapspire {

namespace {

bool within(QPointF a, QPointF b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

} // namespace

FramedCentring::FramedCentring(FramedWindows& windows, std::uint32_t window, QPointF nativeCentre,
                               Clock::time_point start)
    : windows_(windows)
    , window_(window)
    , centre_(nativeCentre)
    , deadline_(start + kDeadline)
{
}

bool FramedCentring::end()
{
    ended_ = true;
    return false;
}

bool FramedCentring::checkDeadline(Clock::time_point now)
{
    if (ended_)
        return false;
    if (now < deadline_)
        return true;
    qCDebug(lcDesktop, "placement: window 0x%x %s", window_,
            askedWhenAt_ ? "not moved by the manager in time; its check ends" : "not framed in time; its check ends");
    return end();
}

bool FramedCentring::check(Clock::time_point now)
{
    if (!checkDeadline(now))
        return false;
    const std::optional<QPointF> centre = windows_.frameCentre(window_);
    if (!centre)
        return true;
    if (askedWhenAt_) {
        // Compared with the place at the time of asking, not with the goal. Asked at y 282 for y
        // 300, a report of 282 keeps waiting and one of 300 ends the check.
        if (within(*centre, *askedWhenAt_, kCentredWithin))
            return true;
        const QPointF off = *centre - centre_;
        qCDebug(lcDesktop, "placement: window 0x%x moved, now off centre by (%g, %g); its check ends", window_,
                off.x(), off.y());
        return end();
    }
    const QPointF off = *centre - centre_;
    if (within(*centre, centre_, kCentredWithin)) {
        qCDebug(lcDesktop, "placement: window 0x%x framed centred", window_);
        return end();
    }
    // Setting this also marks the request as made, so the centre is asked for at most once.
    askedWhenAt_ = *centre;
    qCDebug(lcDesktop, "placement: window 0x%x framed off centre by (%g, %g); its centre asked for again", window_,
            off.x(), off.y());
    windows_.requestCentredPosition(window_, centre_);
    return true;
}

} // namespace tapspire
