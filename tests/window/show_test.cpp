// Showing the window the way the program does at start-up.

#include "window_test_support.h"

#include <QScreen>

class ShowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tapspire::windowtest::dropOffscreenSizeHintWarnings(); }

    void showCenteredPutsTheActiveWindowInTheMiddleOfItsScreen()
    {
        tapspire::testing::FakeTicks ticks;
        tapspire::Form1 form(ticks);

        form.showCentered();

        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The whole window, frame included, is what the player sees centred; a pixel of
        // rounding either way is allowed.
        const QPoint offCentre = form.frameGeometry().center() - form.screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 1,
                 qPrintable(QStringLiteral("window centre is off by (%1, %2)").arg(offCentre.x()).arg(offCentre.y())));
    }
};

QTEST_MAIN(ShowTest)
#include "show_test.moc"
