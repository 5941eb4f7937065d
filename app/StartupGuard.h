#pragma once

#include <QtGlobal>

namespace tapspire {

// Watches Qt's messages while the application object is being created. On a fatal message, such
// as no display that can be opened, Qt would print several lines and abort with a core dump; this
// prints one line saying what went wrong, then Qt's own fatal message, and exits with status 1
// instead. Messages of a start-up that succeeds are passed on unchanged once release() is called.
class StartupGuard {
public:
    StartupGuard();
    ~StartupGuard();

    StartupGuard(const StartupGuard&) = delete;
    StartupGuard& operator=(const StartupGuard&) = delete;

    void release();

private:
    QtMessageHandler previous_ = nullptr;
    bool released_ = false;
};

} // namespace tapspire
