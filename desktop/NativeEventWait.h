#pragma once

#include <QAbstractNativeEventFilter>

#include <chrono>
#include <functional>

namespace tapspire {

// Waits for an answer from the display server without stopping the program: windows repaint
// and the server's other events are handled meanwhile, while the player's keys and clicks stay
// queued, in order, for the windows they were meant for once the wait ends.
class NativeEventWait final : public QAbstractNativeEventFilter {
public:
    // Returns once `isAnswer` holds for one of the application's native events (xcb events),
    // or once `bound` has passed; whether the answer came.
    static bool until(const std::function<bool(const void* event)>& isAnswer, std::chrono::milliseconds bound);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    explicit NativeEventWait(const std::function<bool(const void* event)>& isAnswer);

    const std::function<bool(const void* event)>& isAnswer_;
    bool answered_ = false;
    std::function<void()> onAnswer_;
};

} // namespace tapspire
