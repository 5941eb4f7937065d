#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>


class QWidget;

namespace tapspire {

class DesktopSession;

// Keeps the game window off the taskbar only where a player can still always get back to it.
// The desktop is asked again each time the window is about to be mapped and whenever a window
// manager starts, stops or is replaced, never once for all at start-up.
class TaskbarHint final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    TaskbarHint(QWidget& window, DesktopSession& desktop);
    ~TaskbarHint() override;

    TaskbarHint(const TaskbarHint&) = delete;
    TaskbarHint& operator=(const TaskbarHint&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void decide();

    QWidget& window_;
    DesktopSession& desktop_;
};

} // namespace tapspire
