// Where the program puts its window by itself, with no window manager to ask: offscreen, on a
// screen of odd size that does not start at the origin. The routes that ask a window manager for
// the frame, or leave the centring to it, are judged under real ones by the end-to-end tests.

#include "window_test_support.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

class ShowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        tapspire::windowtest::dropOffscreenSizeHintWarnings();
        // The screen the test's platform configuration gives; on any other the test judges less.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(area.topLeft() != QPoint(0, 0) && area.width() % 2 == 1 && area.height() % 2 == 1,
                 "the test runs on a screen of odd size away from the origin (odd_screen.json)");
    }

    void showCenteredPutsTheWholeWindowInTheMiddleOfItsScreen()
    {
        tapspire::testing::FakeTicks ticks;
        tapspire::DesktopSession desktop;
        tapspire::Form1 form(ticks, desktop);

        form.showCentered();

        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The whole window, frame included, is what the player sees centred. Twice the centres,
        // in whole pixels: an odd size puts the centre half a pixel either way.
        const QRect frame = form.frameGeometry();
        const QRect area = form.screen()->availableGeometry();
        const QPoint twiceOff(2 * frame.x() + frame.width() - (2 * area.x() + area.width()),
                              2 * frame.y() + frame.height() - (2 * area.y() + area.height()));
        QVERIFY2(std::abs(twiceOff.x()) <= 1 && std::abs(twiceOff.y()) <= 1,
                 qPrintable(QStringLiteral("frame (%1, %2) %3x%4 is off the centre of (%5, %6) %7x%8 by half of (%9, %10)")
                                .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
                                .arg(twiceOff.x()).arg(twiceOff.y())));
    }
};

QTEST_MAIN(ShowTest)
#include "show_test.moc"
