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

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tapspire
