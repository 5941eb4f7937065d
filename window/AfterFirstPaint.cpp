#include "AfterFirstPaint.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace tapspire {

AfterFirstPaint::AfterFirstPaint(QWidget& painted, std::function<void()> work)
    : QObject(&painted)
    , painted_(painted)
    , work_(std::move(work))
{
    painted_.installEventFilter(this);
}

void AfterFirstPaint::runNow()
{
    if (!work_)
        return;
    painted_.removeEventFilter(this);
    // Moved out first, so work that asks for itself again does not run twice.
    const std::function<void()> work = std::exchange(work_, nullptr);
    work();
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &painted_ && event->type() == QEvent::Paint) {
        painted_.removeEventFilter(this);
        // Queued, so it runs once the whole frame has been painted and handed to the screen.
        QMetaObject::invokeMethod(this, &AfterFirstPaint::runNow, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tapspire
