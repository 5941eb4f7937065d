// Work held back until a window's first frame is painted.

#include "AfterFirstPaint.h"

#include <QObject>
#include <QTest>
#include <QWidget>

using tapspire::AfterFirstPaint;

namespace {

// A window that counts the frames it has painted.
class CountingWindow final : public QWidget {
public:
    CountingWindow() { resize(120, 80); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* /*event*/) override { ++paints; }
};

} // namespace

class AfterFirstPaintTest : public QObject {
    Q_OBJECT

private slots:
    void workWaitsForTheFirstPaintThenRunsOnce();
    void workAskedForBeforeThePaintRunsThenAndNotAgain();
    void workAskedForAgainAfterItRanDoesNotRepeat();
    void workThatAsksForItselfRunsOnce();
};

void AfterFirstPaintTest::workWaitsForTheFirstPaintThenRunsOnce()
{
    CountingWindow window;
    int runs = 0;
    int paintsSeenByWork = 0;
    new AfterFirstPaint(window, [&] {
        ++runs;
        paintsSeenByWork = window.paints;
    });

    // The window is still hidden, so work that merely waited for the next turn of the event loop
    // would show up here.
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Keeps handling events until the work has run, since being exposed does not by itself mean
    // that it has.
    QTRY_COMPARE(runs, 1);
    // Uses the count copied while the work ran; reading window.paints now would not tell which
    // came first.
    QVERIFY(paintsSeenByWork >= 1);

    // Later frames leave it alone; the repaint is forced so a second paint has surely happened.
    window.repaint();
    // Only schedules a frame, so the events have to be processed before the count is checked.
    window.update();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

void AfterFirstPaintTest::workAskedForBeforeThePaintRunsThenAndNotAgain()
{
    CountingWindow window;
    int runs = 0;
    auto* deferred = new AfterFirstPaint(window, [&runs] { ++runs; });

    deferred->runNow();
    // No events are handled in between: runNow has to do the work before it returns.
    QCOMPARE(runs, 1);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    QCoreApplication::processEvents();
    // Shows that a frame really was painted, without which the unchanged count would prove
    // nothing.
    QVERIFY(window.paints >= 1);
    QCOMPARE(runs, 1);
}

void AfterFirstPaintTest::workAskedForAgainAfterItRanDoesNotRepeat()
{
    CountingWindow window;
    int runs = 0;
    auto* deferred = new AfterFirstPaint(window, [&runs] { ++runs; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(runs, 1);

    // The object must outlive its work for this call to be valid.
    deferred->runNow();

    QCOMPARE(runs, 1);
}

void AfterFirstPaintTest::workThatAsksForItselfRunsOnce()
{
    QWidget window;
    int runs = 0;
    // Declared first so that the lambda can capture it by reference; it is null until the
    // constructor returns, so the work must not run during construction.
    AfterFirstPaint* deferred = nullptr;
    deferred = new AfterFirstPaint(window, [&] {
        ++runs;
        // Calls back in while the work is still running. Unless the work is marked as done before
        // it starts, this would recurse without end.
        deferred->runNow();
    });

    deferred->runNow();

    QCOMPARE(runs, 1);
}

QTEST_MAIN(AfterFirstPaintTest)
#include "after_first_paint_test.moc"
