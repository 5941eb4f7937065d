#pragma once

#include "FramedCentring.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointF>

class QTimer;
class QWidget;

namespace tapspire {

class X11Placement;

// mutter 48 places a new window by its gravity when the client that draws its frames maps the
// frame, with the frame's size as that client has told it by then. With the processor busy, the
// window was at times placed by its inside alone, its frame half a title bar high: the frame's
// size was not told yet, or Qt had written its own gravity back into the window's hints. So once
// the window is mapped and its frame known, where the frame landed is checked (FramedCentring
// decides), after each event about the window's placement, until the check ends or its deadline.
// It belongs to the window it watches, and goes when its check ends.
class CentreWhenFramed final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Watches `window`, about to be mapped, which is to be framed centred on `nativeCentre`
    // (device pixels).
    static void watch(X11Placement& placement, QWidget& window, QPointF nativeCentre);

    ~CentreWhenFramed() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    CentreWhenFramed(X11Placement& placement, QWidget& window, QPointF nativeCentre);

    void stop();

    X11Placement& placement_;
    std::uint32_t window_;
    FramedCentring check_;
    QTimer* deadline_;
    bool stopped_ = false;
};

} // namespace tapspire
