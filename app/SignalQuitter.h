#pragma once

#include <memory>

class QSocketNotifier;

namespace tapspire {

// Turns SIGTERM and SIGINT into a normal quit of the event loop, so the program leaves through
// its usual shutdown path and exits with status 0.
class SignalQuitter {
public:
    SignalQuitter();
    ~SignalQuitter();

    SignalQuitter(const SignalQuitter&) = delete;
    SignalQuitter& operator=(const SignalQuitter&) = delete;

    // Whether a signal asked the program to quit. Qt forgets a quit asked for in an event loop
    // that runs before the application's own (while start-up waits on the display server).
    bool quitRequested() const { return quitRequested_; }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool quitRequested_ = false;
};

} // namespace tapspire
