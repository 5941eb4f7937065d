#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tapspire {

// Holds back work that the window's first frame does not need until that frame is painted, so
// start-up shows the window sooner. The work runs once: after the first paint of `painted`, or
// earlier when asked for with runNow() because something needs it before then.
class AfterFirstPaint final : public QObject {
    Q_OBJECT

public:
    AfterFirstPaint(QWidget& painted, std::function<void()> work);

    // Runs the work now unless it has run already.
    void runNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& painted_;
    std::function<void()> work_;
};

} // namespace tapspire
