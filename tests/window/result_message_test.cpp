// The result message: what it shows, which keys close it and when, copying its text, and where
// it appears.

#include "ResultMessage.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include <memory>

namespace {

using tapspire::ResultMessage;

const QString kText = QStringLiteral("Finish! Your Score=1880\rPassword: TB-186-360-18529");
// The text is handed over with a carriage return between its lines, and the message is expected to
// show and copy it with a line feed.
const QString kShown = QStringLiteral("Finish! Your Score=1880\nPassword: TB-186-360-18529");
const QString kTitle = QStringLiteral("Tapspire Blitz");
constexpr auto kGuard = static_cast<std::uint32_t>(ResultMessage::kGuardMs);

// A game window with the message open over it, on a clock that moves only when told.
struct OpenMessage {
    tapspire::testing::FakeTicks ticks;
    tapspire::DesktopSession desktop;
    QWidget owner;
    // Declared last so that it is destroyed first, while the clock, the desktop session and the
    // owner still exist. It is also a child of owner: if owner went first, it would delete the box
    // and the unique_ptr would delete it again.
    std::unique_ptr<ResultMessage> box;

    OpenMessage()
    {
        // Set before the box is built, so the message opens at a clock time other than zero and
        // the guard has to be counted from the opening.
        ticks.set(1000);
        owner.setFixedSize(320, 178);
        owner.show();
        owner.activateWindow();
        box = std::make_unique<ResultMessage>(kText, kTitle, ticks, desktop, &owner);
        // open() returns at once, unlike exec(), so the test can go on to send keys and move the
        // clock.
        box->open();
    }

    [[nodiscard]] bool ready() { return QTest::qWaitForWindowActive(box.get()); }

    // Keys go to the widget that holds the focus inside the box, as real ones would, or to the box
    // itself when none does.
    QWidget* keyTarget() const { return box->focusWidget() != nullptr ? box->focusWidget() : box.get(); }

    void send(QEvent::Type type, Qt::Key key, bool autoRepeat = false, ulong timestamp = 0)
    {
        const QString text = key == Qt::Key_Escape ? QStringLiteral("\x1b")
                             : key == Qt::Key_Space ? QStringLiteral(" ")
                                                    : QStringLiteral("\r");
        QKeyEvent event(type, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, text, autoRepeat);
        event.setTimestamp(timestamp);
        // sendEvent() delivers before it returns, so a test can check whether the box is still
        // visible on the very next line.
        QApplication::sendEvent(keyTarget(), &event);
    }

    // Both events carry timestamp 0. Tests that press twice therefore rely on a release and a
    // press that both have a zero stamp not being taken for a held key's repeat.
    void press(Qt::Key key, bool autoRepeat = false)
    {
        send(QEvent::KeyPress, key, autoRepeat);
        send(QEvent::KeyRelease, key, autoRepeat);
    }
};

} // namespace

class ResultMessageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tapspire::windowtest::dropOffscreenSizeHintWarnings(); }

    void showsTheTextOnTwoLinesWithTheTitleOneOkAndNoIcon()
    {
        OpenMessage message;
        QVERIFY(message.ready());

        QCOMPARE(message.box->text(), kShown);
        QCOMPARE(message.box->windowTitle(), kTitle);
        QCOMPARE(message.box->icon(), QMessageBox::NoIcon);
        QCOMPARE(message.box->buttons().size(), 1);
        QCOMPARE(message.box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(message.box->isModal());
    }

    void dismissingKeysWaitForTheGuardThenCloseAtOnePress_data()
    {
        QTest::addColumn<Qt::Key>("key");

        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("keypad Enter") << Qt::Key_Enter;
        QTest::newRow("Space") << Qt::Key_Space;
        QTest::newRow("Escape") << Qt::Key_Escape;
    }

    // Presses at 0 and at kGuard - 1 ms after opening leave the message up, and one at exactly
    // kGuard closes it. The early presses are neither saved up nor allowed to start the guard
    // again: if the second one did, the third would come just 1 ms into a new guard.
    void dismissingKeysWaitForTheGuardThenCloseAtOnePress()
    {
        QFETCH(Qt::Key, key);
        OpenMessage message;
        QVERIFY(message.ready());

        message.press(key);
        message.ticks.advance(kGuard - 1);
        message.press(key);
        QVERIFY2(message.box->isVisible(), "a key within the guard closed the message");

        message.ticks.advance(1);
        message.press(key);
        QVERIFY2(!message.box->isVisible(), "one press after the guard left the message open");
    }

    void aRepeatingKeyNeverCloses_data() { dismissingKeysWaitForTheGuardThenCloseAtOnePress_data(); }

    void aRepeatingKeyNeverCloses()
    {
        QFETCH(Qt::Key, key);
        OpenMessage message;
        QVERIFY(message.ready());
        // Far beyond the guard, so the repeat mark is all that can keep the message open.
        message.ticks.advance(10 * kGuard);

        for (int repeat = 0; repeat < 5; ++repeat)
            message.press(key, true);

        QVERIFY(message.box->isVisible());
    }

    // X11 repeats a held key as a release and a press with one timestamp; Qt may not mark them.
    void aReleaseAndPressWithOneTimestampIsARepeat()
    {
        OpenMessage message;
        QVERIFY(message.ready());
        message.ticks.advance(kGuard);

        // None of these events is marked as a repeat and the guard is already over, so only the
        // equal timestamps show that the key is being held.
        message.send(QEvent::KeyRelease, Qt::Key_Return, false, 5000);
        message.send(QEvent::KeyPress, Qt::Key_Return, false, 5000);
        QVERIFY(message.box->isVisible());

        // Now the key is let go at 5040 and pressed at 5400. The 360 ms between them make it a new
        // press, which closes the message.
        message.send(QEvent::KeyRelease, Qt::Key_Return, false, 5040);
        message.send(QEvent::KeyPress, Qt::Key_Return, false, 5400);
        QVERIFY(!message.box->isVisible());
    }

    void aClickOnOkClosesAtOnce()
    {
        OpenMessage message;
        QVERIFY(message.ready());

        // The clock has not moved since the message opened, so this shows that the guard holds
        // back keys but not the mouse.
        QTest::mouseClick(message.box->button(QMessageBox::Ok), Qt::LeftButton);

        QVERIFY(!message.box->isVisible());
        QCOMPARE(message.box->result(), int(QMessageBox::Ok));
    }

    void theTextCanBeSelectedAndCopiedByKeyboardAndEnterStillCloses()
    {
        OpenMessage message;
        QVERIFY(message.ready());
        // This is the object name QMessageBox itself gives to its text label.
        auto* label = message.box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        QVERIFY(label->textInteractionFlags().testFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
        // Emptied first, so that text left from an earlier copy cannot make the comparison pass.
        QGuiApplication::clipboard()->clear();

        QTest::keyClick(message.keyTarget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), label);
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), kShown);
        QVERIFY(message.box->isVisible());

        message.ticks.advance(kGuard);
        // The focus is still on the label, so this Return is sent there and not to the OK button,
        // and it has to close the message all the same.
        message.press(Qt::Key_Return);
        QVERIFY(!message.box->isVisible());
    }

    void theTextCanBeSelectedWithTheMouse()
    {
        OpenMessage message;
        QVERIFY(message.ready());
        auto* label = message.box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));

        // The label shows two lines, so a quarter of its height falls in the middle of the first,
        // and 4 pixels from the left edge falls on its first word.
        QTest::mouseDClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(4, label->height() / 4));

        QVERIFY2(label->hasSelectedText(), "a double click selected no word");
    }

    void appearsCentredOverTheGameWindowAndHandsItTheKeyboardBack()
    {
        OpenMessage message;
        QVERIFY(message.ready());

        const QPoint offCentre = message.box->frameGeometry().center() - message.owner.frameGeometry().center();
        // Centres are whole pixels, so boxes of odd and even size can differ by one through
        // rounding alone.
        QVERIFY2(offCentre.manhattanLength() <= 1,
                 qPrintable(QStringLiteral("off by (%1, %2)").arg(offCentre.x()).arg(offCentre.y())));

        message.ticks.advance(kGuard);
        message.press(Qt::Key_Return);
        // The window system hands activation back some time after the box closes, so this has to
        // wait for it.
        QTRY_COMPARE(QApplication::activeWindow(), &message.owner);
    }
};

QTEST_MAIN(ResultMessageTest)
#include "result_message_test.moc"
