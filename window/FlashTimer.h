#pragma once

#include <QDeadlineTimer>
#include <QObject>

#include <cstdint>
#include <functional>

class QTimer;
class QWidget;

namespace tapspire {

class FrameDrawnWait;
class TickSource;

// Times the feedback flash. While enabled it calls `elapsed` each time the flash has been on
// screen for 1200 ms by the tick source, counted from when the display server drew it; `timer`
// is only what wakes it up to look.
class FlashTimer final : public QObject {
    Q_OBJECT

public:
    FlashTimer(QTimer& timer, QWidget& flash, const TickSource& ticks, FrameDrawnWait& drawn,
               std::function<void()> elapsed, QObject* parent = nullptr);

    // Enabling starts the 1200 ms afresh, even when already enabled; disabling stops them.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    // What `timer` does when it goes off: calls `elapsed` if the tick source says the time is
    // up, or sleeps on towards it. Whoever has moved the tick source may call it as well.
    void wake();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arm();
    void frameSent();

    QTimer& timer_;
    QWidget& flash_;
    const TickSource& ticks_;
    FrameDrawnWait& drawn_;
    std::function<void()> elapsed_;

    std::int32_t armedTick_ = 0;
    // The tick source counts whole milliseconds; this knows the due time to the nanosecond.
    QDeadlineTimer preciseDue_;
    bool enabled_ = false;
    bool awaitsFlashPaint_ = false;
    bool awaitsFrameSent_ = false;
};

} // namespace tapspire
