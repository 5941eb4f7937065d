#include "FlashTimer.h"

#include "FrameDrawnWait.h"
#include "TickSource.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace tapspire {

namespace {

constexpr std::uint32_t kIntervalMs = 1200;
// The kernel lets a long wait overrun by a thousandth of its length (1.2 ms here), so the timer
// wakes this much early and sleeps out the rest with a short, precise wait.
constexpr std::uint32_t kFinalApproachMs = 20;
static_assert(kIntervalMs / 1000 < kFinalApproachMs && kFinalApproachMs < kIntervalMs,
              "the early wake must cover the long wait's overrun");
constexpr qint64 kNsPerTick = 1'000'000;

} // namespace

FlashTimer::FlashTimer(QTimer& timer, QWidget& flash, const TickSource& ticks, FrameDrawnWait& drawn,
                       std::function<void()> elapsed, QObject* parent)
    : QObject(parent)
    , timer_(timer)
    , flash_(flash)
    , ticks_(ticks)
    , drawn_(drawn)
    , elapsed_(std::move(elapsed))
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FlashTimer::wake);
    flash_.installEventFilter(this);
}

void FlashTimer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    awaitsFlashPaint_ = enabled;
    awaitsFrameSent_ = false;
    if (enabled) {
        arm();
    } else {
        timer_.stop();
    }
}

void FlashTimer::arm()
{
    armedTick_ = ticks_.GetTickCount();
    preciseDue_ = QDeadlineTimer(kIntervalMs, Qt::PreciseTimer);
    timer_.start(static_cast<int>(kIntervalMs - kFinalApproachMs));
}

void FlashTimer::wake()
{
    if (!enabled_)
        return;
    // Unsigned subtraction gives the right time even when the counter has wrapped.
    const std::uint32_t passed =
        static_cast<std::uint32_t>(ticks_.GetTickCount()) - static_cast<std::uint32_t>(armedTick_);
    if (passed < kIntervalMs) {
        const std::uint32_t left = kIntervalMs - passed;
        timer_.start(static_cast<int>(left > kFinalApproachMs ? left - kFinalApproachMs : left));
        return;
    }
    // The reading taken when the time started dropped a part of a millisecond, so when the tick
    // source first says the time is up, up to a millisecond of it may truly be left. A tick
    // source that does not run with the real clock at all is taken at its word.
    const qint64 leftNs = preciseDue_.remainingTimeNSecs();
    if (leftNs > 0 && leftNs <= kNsPerTick) {
        timer_.start(1);
        return;
    }
    elapsed_();
    // An enabled timer goes on calling once per interval until it is disabled.
    if (enabled_)
        arm();
}

void FlashTimer::frameSent()
{
    if (!awaitsFrameSent_)
        return;
    awaitsFrameSent_ = false;
    drawn_.waitUntilDrawn();
    arm();
}

bool FlashTimer::eventFilter(QObject* watched, QEvent* event)
{
    // The flash is timed from when it reaches the screen, which under load can be a frame or
    // two after the Enter that raised it; otherwise it would be seen for less than its time.
    // The frame goes out only once every widget in it is painted, and drawing a new prompt's
    // glyphs after the feedback can take milliseconds; a busy display server draws it later
    // still. So the time restarts once the paint pass is over and the server has drawn the frame.
    if (watched == &flash_ && event->type() == QEvent::Paint && awaitsFlashPaint_) {
        awaitsFlashPaint_ = false;
        awaitsFrameSent_ = true;
        arm();
        QMetaObject::invokeMethod(this, &FlashTimer::frameSent, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tapspire
