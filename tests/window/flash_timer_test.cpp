// How long the feedback flash stays up, on a tick source and a display server that move only
// when the test moves them: the time counts from when the server has drawn the flash. And, on a
// tick source that runs with the real clock, that the flash is never short by the real clock.

#include "FakeFrameDrawnWait.h"
#include "FakeTicks.h"
#include "FlashTimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

using tapspire::FlashTimer;
using tapspire::testing::FakeFrameDrawnWait;
using tapspire::testing::FakeTicks;

namespace {

// Counts the flash's paints and runs `afterPaint` on each. Installed before the flash timer's
// own filter, so it runs after it: by then the flash timer has seen the paint too.
class PaintWatch final : public QObject {
public:
    int paints = 0;
    std::function<void()> afterPaint;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (afterPaint)
                afterPaint();
        }
        return false;
    }
};

QLabel* makeFlash(QWidget& window, PaintWatch& watch)
{
    auto* flash = new QLabel(&window);
    flash->setGeometry(10, 10, 120, 30);
    flash->hide();
    flash->installEventFilter(&watch);
    return flash;
}

// A window with a hidden flash in it, and a flash timer that notes the tick of every call.
struct Rig {
    FakeTicks ticks;
    FakeFrameDrawnWait drawn;
    PaintWatch paintWatch;
    QWidget window;
    QLabel* flash = makeFlash(window, paintWatch);
    QTimer timer;
    QList<std::int32_t> firedAt;
    FlashTimer flashTimer{timer, *flash, ticks, drawn, [this] { firedAt.append(ticks.GetTickCount()); }};

    [[nodiscard]] bool showWindow()
    {
        window.resize(200, 60);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Raises the flash with a new text and enables the timer, as an Enter does, at tick
    // `enter`. The flash is painted at tick `paint` and the server has drawn it at `drawnAt`.
    [[nodiscard]] bool enterAndDraw(std::int32_t enter, std::int32_t paint, std::int32_t drawnAt)
    {
        const int waitsBefore = drawn.waits();
        ticks.set(enter);
        flash->setText(flash->text() == QLatin1String("Miss!") ? QStringLiteral("Get 2500Pts.")
                                                                 : QStringLiteral("Miss!"));
        flash->show();
        flashTimer.setEnabled(true);
        ticks.set(paint);
        drawn.whileDrawing = [this, drawnAt] { ticks.set(drawnAt); };
        return QTest::qWaitFor([this, waitsBefore] { return drawn.waits() > waitsBefore; });
    }

    // The clock shows `tick` when the timer wakes up.
    void wakeAt(std::int32_t tick)
    {
        ticks.set(tick);
        flashTimer.wake();
    }
};

// Runs with the real clock in whole milliseconds, as the program's own tick source does. Told
// to, it shifts its phase so that the next reading is 999 us into its millisecond: that reading
// drops almost a whole millisecond, the most a real one can, and the next tick comes at once.
class LateTurningTicks final : public tapspire::TickSource {
public:
    using Clock = std::chrono::steady_clock;

    std::int32_t GetTickCount() const override
    {
        const auto now = Clock::now();
        const auto reading = std::chrono::floor<std::chrono::milliseconds>(now - origin_);
        if (alignNext) {
            alignNext = false;
            alignedAt = now;
            // The same reading, but only a microsecond before the next.
            origin_ = now - reading - std::chrono::microseconds(999);
        }
        return static_cast<std::int32_t>(reading.count());
    }

    mutable bool alignNext = false;
    mutable Clock::time_point alignedAt;

private:
    mutable Clock::time_point origin_ = Clock::now();
};

enum class DisabledWhen { BeforeThePaint, AfterThePaintBeforeItIsDrawn, AfterItIsDrawn, AfterItFiredOnce };

} // namespace

Q_DECLARE_METATYPE(DisabledWhen)

class FlashTimerTest : public QObject {
    Q_OBJECT

private slots:
    void flashEndsTwelveHundredMsAfterTheServerDrewIt_data();
    void flashEndsTwelveHundredMsAfterTheServerDrewIt();
    void aNewEnterStartsTheTimeAgainFromItsOwnFlash();
    void flashNeverPaintedEndsTwelveHundredMsAfterTheEnter();
    void leftEnabledItGoesOffEveryTwelveHundredMs();
    void disablingStopsIt_data();
    void disablingStopsIt();
    void wakesShortlyBeforeTheEndAndThenSleepsOutTheRest_data();
    void wakesShortlyBeforeTheEndAndThenSleepsOutTheRest();
    void flashIsNeverShortByTheRealClock();
};

void FlashTimerTest::flashEndsTwelveHundredMsAfterTheServerDrewIt_data()
{
    QTest::addColumn<std::int32_t>("enter");
    QTest::addColumn<std::int32_t>("paint");
    QTest::addColumn<std::int32_t>("drawnAt");
    QTest::addColumn<std::int32_t>("due");

    QTest::newRow("drawn the moment it was raised") << 1000 << 1000 << 1000 << 2200;
    QTest::newRow("painted a frame after the Enter") << 1000 << 1017 << 1017 << 2217;
    QTest::newRow("the server slow to draw it") << 1000 << 1000 << 1003 << 2203;
    QTest::newRow("painted late and drawn later still") << 1000 << 1016 << 1019 << 2219;
    QTest::newRow("on negative ticks") << -5000 << -4990 << -4985 << -3785;
    // 2147483059 + 1200 is past the largest tick, so the counter wraps to -2^31 + 611.
    QTest::newRow("across the counter's wrap") << 2147483047 << 2147483057 << 2147483059 << -2147483037;
}

void FlashTimerTest::flashEndsTwelveHundredMsAfterTheServerDrewIt()
{
    QFETCH(std::int32_t, enter);
    QFETCH(std::int32_t, paint);
    QFETCH(std::int32_t, drawnAt);
    QFETCH(std::int32_t, due);
    Rig rig;
    QVERIFY(rig.showWindow());
    QVERIFY(rig.enterAndDraw(enter, paint, drawnAt));

    rig.wakeAt(due - 1);

    QVERIFY2(rig.firedAt.isEmpty(), "went off before the flash had been drawn for 1200 ms");
    QVERIFY(rig.timer.isActive());
    QCOMPARE(rig.drawn.waits(), 1);

    rig.wakeAt(due);

    QTRY_COMPARE(rig.firedAt, QList<std::int32_t>{due});
}

void FlashTimerTest::aNewEnterStartsTheTimeAgainFromItsOwnFlash()
{
    Rig rig;
    QVERIFY(rig.showWindow());
    QVERIFY(rig.enterAndDraw(1000, 1000, 1000));
    rig.wakeAt(1800);
    QVERIFY(rig.firedAt.isEmpty());

    QVERIFY(rig.enterAndDraw(1800, 1810, 1812));

    for (const std::int32_t early : {2200, 2500, 3011}) {
        rig.wakeAt(early);
        QVERIFY2(rig.firedAt.isEmpty(), qPrintable(QStringLiteral("went off at %1").arg(early)));
    }
    rig.wakeAt(3012);
    QTRY_COMPARE(rig.firedAt, QList<std::int32_t>{3012});
}

void FlashTimerTest::flashNeverPaintedEndsTwelveHundredMsAfterTheEnter()
{
    Rig rig; // the window is never shown, so nothing paints the flash
    rig.ticks.set(1000);
    rig.flash->show();
    rig.flashTimer.setEnabled(true);

    rig.wakeAt(2199);
    QVERIFY(rig.firedAt.isEmpty());
    rig.wakeAt(2200);

    QTRY_COMPARE(rig.firedAt, QList<std::int32_t>{2200});
    QCOMPARE(rig.drawn.waits(), 0);
}

void FlashTimerTest::leftEnabledItGoesOffEveryTwelveHundredMs()
{
    Rig rig;
    QVERIFY(rig.showWindow());
    QVERIFY(rig.enterAndDraw(1000, 1000, 1000));

    rig.wakeAt(2200);
    QTRY_COMPARE(rig.firedAt, QList<std::int32_t>{2200});
    QVERIFY(rig.flashTimer.isEnabled());
    QVERIFY(rig.timer.isActive());
    rig.wakeAt(3399);
    QCOMPARE(rig.firedAt, QList<std::int32_t>{2200});
    rig.wakeAt(3400);

    QTRY_COMPARE(rig.firedAt, (QList<std::int32_t>{2200, 3400}));
    // The flash is on screen already; only a new Enter waits for it to be drawn again.
    QCOMPARE(rig.drawn.waits(), 1);
}

void FlashTimerTest::disablingStopsIt_data()
{
    QTest::addColumn<DisabledWhen>("when");
    QTest::addColumn<int>("serverWaits");
    QTest::addColumn<QList<std::int32_t>>("fired");

    QTest::newRow("before the flash is painted") << DisabledWhen::BeforeThePaint << 0 << QList<std::int32_t>{};
    QTest::newRow("after the paint, before the server drew it")
        << DisabledWhen::AfterThePaintBeforeItIsDrawn << 0 << QList<std::int32_t>{};
    QTest::newRow("after the server drew it") << DisabledWhen::AfterItIsDrawn << 1 << QList<std::int32_t>{};
    QTest::newRow("after going off once") << DisabledWhen::AfterItFiredOnce << 1 << QList<std::int32_t>{2200};
}

void FlashTimerTest::disablingStopsIt()
{
    QFETCH(DisabledWhen, when);
    QFETCH(int, serverWaits);
    QFETCH(QList<std::int32_t>, fired);
    Rig rig;
    QVERIFY(rig.showWindow());
    rig.ticks.set(1000);

    switch (when) {
    case DisabledWhen::BeforeThePaint:
        rig.flash->show();
        rig.flashTimer.setEnabled(true);
        rig.flashTimer.setEnabled(false);
        break;
    case DisabledWhen::AfterThePaintBeforeItIsDrawn:
        rig.paintWatch.afterPaint = [&rig] {
            if (rig.flashTimer.isEnabled())
                rig.flashTimer.setEnabled(false);
        };
        rig.flash->show();
        rig.flashTimer.setEnabled(true);
        break;
    case DisabledWhen::AfterItIsDrawn:
        QVERIFY(rig.enterAndDraw(1000, 1000, 1000));
        rig.flashTimer.setEnabled(false);
        break;
    case DisabledWhen::AfterItFiredOnce:
        QVERIFY(rig.enterAndDraw(1000, 1000, 1000));
        rig.wakeAt(2200);
        QTRY_COMPARE(rig.firedAt, QList<std::int32_t>{2200});
        rig.flashTimer.setEnabled(false);
        break;
    }
    // Whatever the paint left queued has run by now.
    QTRY_VERIFY(rig.paintWatch.paints > 0);
    QCoreApplication::sendPostedEvents();

    QVERIFY(!rig.flashTimer.isEnabled());
    QVERIFY(!rig.timer.isActive());
    for (const std::int32_t later : {2200, 3400, 9000})
        rig.wakeAt(later);
    QCOMPARE(rig.firedAt, fired);
    QCOMPARE(rig.drawn.waits(), serverWaits);
    QVERIFY(!rig.timer.isActive());
}

void FlashTimerTest::wakesShortlyBeforeTheEndAndThenSleepsOutTheRest_data()
{
    QTest::addColumn<std::int32_t>("wokenAt");
    QTest::addColumn<int>("sleepMs");

    // Drawn at 1000, due at 2200: the timer sleeps until 20 ms before that, then to it.
    QTest::newRow("just drawn") << 1000 << 1180;
    QTest::newRow("halfway") << 1600 << 580;
    QTest::newRow("21 ms to go") << 2179 << 1;
    QTest::newRow("at the early wake") << 2180 << 20;
    QTest::newRow("5 ms to go") << 2195 << 5;
    QTest::newRow("1 ms to go") << 2199 << 1;
}

void FlashTimerTest::wakesShortlyBeforeTheEndAndThenSleepsOutTheRest()
{
    QFETCH(std::int32_t, wokenAt);
    QFETCH(int, sleepMs);
    Rig rig;
    QVERIFY(rig.showWindow());
    QVERIFY(rig.enterAndDraw(1000, 1000, 1000));

    rig.wakeAt(wokenAt);

    QVERIFY(rig.firedAt.isEmpty());
    QVERIFY(rig.timer.isActive());
    QVERIFY(rig.timer.isSingleShot());
    QCOMPARE(rig.timer.timerType(), Qt::PreciseTimer);
    QCOMPARE(rig.timer.interval(), sleepMs);
}

void FlashTimerTest::flashIsNeverShortByTheRealClock()
{
    using namespace std::chrono_literals;
    constexpr int kFlashes = 3;
    LateTurningTicks ticks;
    FakeFrameDrawnWait drawn;
    PaintWatch paintWatch;
    QWidget window;
    QLabel* flash = makeFlash(window, paintWatch);
    QTimer timer;
    std::vector<LateTurningTicks::Clock::duration> lengths;
    // Each flash's time starts with the reading taken once the server has drawn it, or, left
    // enabled, once the last one went off.
    drawn.whileDrawing = [&ticks] { ticks.alignNext = true; };
    FlashTimer flashTimer{timer, *flash, ticks, drawn, [&] {
                              lengths.push_back(LateTurningTicks::Clock::now() - ticks.alignedAt);
                              ticks.alignNext = true;
                          }};
    window.resize(200, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    flash->setText(QStringLiteral("Miss!"));
    flash->show();
    flashTimer.setEnabled(true);

    // Each flash is woken, besides by its own timer, half a millisecond before its time is up by
    // the real clock, when the tick source already says it is: the moment a flash timed by the
    // tick source alone would end early. Its own timer waits meanwhile, as the thread sleeps.
    LateTurningTicks::Clock::time_point started{};
    for (std::size_t flashes = 0; flashes < kFlashes; ++flashes) {
        QTRY_VERIFY(!ticks.alignNext && ticks.alignedAt != started);
        started = ticks.alignedAt;
        std::this_thread::sleep_until(started + 1199500us);
        flashTimer.wake();
        QTRY_VERIFY_WITH_TIMEOUT(lengths.size() > flashes, 5000);
    }
    for (const auto length : lengths) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(length).count();
        QVERIFY2(length >= 1200ms, qPrintable(QStringLiteral("a flash lasted %1 us by the real clock").arg(us)));
    }
}

QTEST_MAIN(FlashTimerTest)
#include "flash_timer_test.moc"
