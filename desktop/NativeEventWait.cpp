/*
 * Runs a nested event loop with a temporary native event filter, which quits the loop when the
 * predicate accepts an event. A timer quits it otherwise, and answered_ tells the two apart.
 */
#include "NativeEventWait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace tapspire {

NativeEventWait::NativeEventWait(const std::function<bool(const void* event)>& isAnswer)
    : isAnswer_(isAnswer)
{
}

bool NativeEventWait::until(const std::function<bool(const void* event)>& isAnswer, std::chrono::milliseconds bound)
{
    NativeEventWait wait(isAnswer);
    QEventLoop loop;
    wait.onAnswer_ = [&loop] { loop.quit(); };
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QCoreApplication::instance()->installNativeEventFilter(&wait);
    timeout.start(bound);
    // The answer may be in already, read from the server before the loop runs.
    if (!wait.answered_)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The filter points at a local object, so it has to be removed before returning.
    QCoreApplication::instance()->removeNativeEventFilter(&wait);
    return wait.answered_;
}

bool NativeEventWait::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (answered_ || eventType != "xcb_generic_event_t" || !isAnswer_(message))
        return false;
    answered_ = true;
    onAnswer_();
    // False lets Qt handle the event as usual, the awaited answer included.
    return false;
}

} // namespace tapspire
