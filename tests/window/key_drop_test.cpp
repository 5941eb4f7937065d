// A key press the display server sent and Qt never handed to a window is told, with what was
// known of why; a press Qt delivered is not. X keysyms and modifier states read as Qt names them.

#include "NativeKeyPresses.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

using tapspire::NativeKeyPresses;

namespace {

const QByteArray kXcbEvent("xcb_generic_event_t");

xcb_key_press_event_t keyEvent(std::uint8_t type, std::uint32_t time, std::uint8_t keycode, std::uint32_t window,
                               std::uint16_t state = 0)
{
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.time = time;
    event.detail = keycode;
    event.event = window;
    event.state = state;
    return event;
}

// An X window id no window of the program has.
constexpr std::uint32_t kGoneWindow = 0x7fff0001;

} // namespace

Q_DECLARE_METATYPE(NativeKeyPresses::Why)

class KeyDropTest : public QObject {
    Q_OBJECT

private slots:
    void keysymsAreNamedAsQtNamesKeys_data()
    {
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<int>("key");
        // Values from the X keysym table.
        QTest::newRow("a small letter is its capital") << 0x61U << int(Qt::Key_A);
        QTest::newRow("a capital") << 0x5aU << int(Qt::Key_Z);
        QTest::newRow("space") << 0x20U << int(Qt::Key_Space);
        QTest::newRow("a digit") << 0x37U << int(Qt::Key_7);
        QTest::newRow("a Latin-1 letter is its capital") << 0xe9U << int(Qt::Key_Eacute);
        QTest::newRow("Return") << 0xff0dU << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << 0xff8dU << int(Qt::Key_Enter);
        QTest::newRow("BackSpace") << 0xff08U << int(Qt::Key_Backspace);
        QTest::newRow("Escape") << 0xff1bU << int(Qt::Key_Escape);
        QTest::newRow("F1") << 0xffbeU << int(Qt::Key_F1);
        QTest::newRow("F10") << 0xffc7U << int(Qt::Key_F10);
        QTest::newRow("left Shift") << 0xffe1U << int(Qt::Key_Shift);
        QTest::newRow("right Alt") << 0xffeaU << int(Qt::Key_Alt);
        QTest::newRow("a media key has no name here") << 0x1008ff11U << 0;
        QTest::newRow("no keysym") << 0x0U << 0;
    }

    void keysymsAreNamedAsQtNamesKeys()
    {
        QFETCH(uint, keysym);
        QFETCH(int, key);
        QCOMPARE(NativeKeyPresses::keyForKeysym(keysym), key);
    }

    void modifierStatesAreQtModifiers_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // The core protocol's masks: Shift 1, Lock 2, Control 4, Mod1 (Alt) 8, Mod2 (Num Lock)
        // 16, Mod4 (Super) 64; and the pointer buttons from 256 on.
        QTest::newRow("none") << 0 << Qt::KeyboardModifiers();
        QTest::newRow("Shift") << 1 << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Control") << 4 << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt") << 8 << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Super is Meta") << 64 << Qt::KeyboardModifiers(Qt::MetaModifier);
        QTest::newRow("Alt and Shift") << 9 << (Qt::AltModifier | Qt::ShiftModifier);
        QTest::newRow("Caps Lock, Num Lock and a held button are none") << (2 | 16 | 256) << Qt::KeyboardModifiers();
    }

    void modifierStatesAreQtModifiers()
    {
        QFETCH(int, state);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QCOMPARE(NativeKeyPresses::modifiersForState(static_cast<std::uint16_t>(state)), modifiers);
    }

    // Presses to a window that is gone, to one behind a modal window and to one nothing blocks:
    // the one delivered goes untold, the others are told once with what was known.
    void eachUndeliveredPressIsToldOnceWithWhy()
    {
        QWidget game;
        game.show();
        QVERIFY(QTest::qWaitForWindowExposed(&game));
        const auto gameId = static_cast<std::uint32_t>(game.windowHandle()->winId());
        QList<NativeKeyPresses::Press> told;
        NativeKeyPresses presses(nullptr, [&told](const NativeKeyPresses::Press& press) { told.append(press); });

        auto press = [&presses](xcb_key_press_event_t event) {
            return presses.nativeEventFilter(kXcbEvent, &event, nullptr);
        };
        QVERIFY(!press(keyEvent(XCB_KEY_PRESS, 1000, 38, kGoneWindow, 8)));
        press(keyEvent(XCB_KEY_PRESS, 1001, 36, gameId));
        press(keyEvent(XCB_KEY_PRESS, 1002, 65, gameId));
        // Releases, and events that are not the X server's, are no presses.
        press(keyEvent(XCB_KEY_RELEASE, 1003, 36, kGoneWindow));
        xcb_key_press_event_t other = keyEvent(XCB_KEY_PRESS, 1004, 36, kGoneWindow);
        presses.nativeEventFilter(QByteArray("windows_generic_MSG"), &other, nullptr);
        {
            QDialog message(&game);
            message.setModal(true);
            message.show();
            QVERIFY(QTest::qWaitForWindowExposed(&message));
            press(keyEvent(XCB_KEY_PRESS, 1005, 36, gameId));
            // To the modal window itself, delivered.
            press(keyEvent(XCB_KEY_PRESS, 1006, 36, static_cast<std::uint32_t>(message.windowHandle()->winId())));
        }
        presses.delivered(1002, 65);
        presses.delivered(1006, 36);
        // Delivered again, as to the focused widget after its window: no harm.
        presses.delivered(1002, 65);

        // Told once the program has had its time to deliver them.
        QTest::qWait(500);
        QVERIFY(told.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 3, 10000);
        QTest::qWait(100);
        QCOMPARE(told.size(), 3);

        QCOMPARE(told[0].time, 1000U);
        QCOMPARE(told[0].keycode, 38);
        QCOMPARE(told[0].modifiers, Qt::KeyboardModifiers(Qt::AltModifier));
        QCOMPARE(told[0].why, NativeKeyPresses::Why::WindowGone);
        QCOMPARE(told[1].time, 1001U);
        QCOMPARE(told[1].why, NativeKeyPresses::Why::Unknown);
        QCOMPARE(told[2].time, 1005U);
        QCOMPARE(told[2].why, NativeKeyPresses::Why::BehindModal);
    }
};

QTEST_MAIN(KeyDropTest)
#include "key_drop_test.moc"
