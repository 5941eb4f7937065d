#include "CentreWhenFramed.h"

#include "DesktopLog.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>

#include <memory>
#include <utility>

namespace tapspire {

CentreWhenFramed::CentreWhenFramed(X11Desktop x11)
    : x11_(std::move(x11))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

void CentreWhenFramed::watch(const X11Desktop& x11, QWidget& window, QPoint nativeTopLeft)
{
    // One for the program's X11 connection, for as long as the application runs.
    static std::unique_ptr<CentreWhenFramed> instance;
    if (!instance)
        instance.reset(new CentreWhenFramed(x11));
    const auto id = static_cast<std::uint32_t>(window.winId());
    instance->waiting_[id] = nativeTopLeft;
    QObject::connect(&window, &QObject::destroyed, qApp, [id] {
        if (instance)
            instance->waiting_.erase(id);
    });
}

bool CentreWhenFramed::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (eventType != "xcb_generic_event_t" || waiting_.empty())
        return false;
    const std::optional<std::uint32_t> framed = x11_.framedWindow(message);
    if (!framed)
        return false;
    const auto found = waiting_.find(*framed);
    if (found == waiting_.end())
        return false;
    qCDebug(lcDesktop, "placement: window 0x%x framed; its centred position asked for again", *framed);
    x11_.requestCentredPosition(*framed, found->second);
    waiting_.erase(found);
    return false;
}

} // namespace tapspire
