// Every key press the window receives is told once in the key log, with where it went; and the
// decisions the log tells are the ones a player expects.

#include "window_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStringList>

using tapspire::windowtest::KeyStroke;
using tapspire::windowtest::PlayedForm;
using tapspire::windowtest::typed;

namespace {

// A function-local static gives the message handler and the tests one shared list. It keeps
// growing over the whole run, so each test clears it just before the presses it counts.
QStringList& keyLines()
{
    static QStringList lines;
    return lines;
}

// Turns on debug output for the category tapspire.keys and diverts its lines into keyLines(). Must
// run once only: a second call would get this same handler back as previous, and a message of
// another category would then recurse without end.
void collectKeyLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tapspire.keys.debug=true"));
    // Static because the handler must be a plain function pointer, so the lambda can't capture; a
    // static local is reachable without a capture.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Sorted by category, not by text, so warnings from Qt and the test framework still reach
        // the handler that was there before.
        if (qstrcmp(context.category, "tapspire.keys") == 0)
            keyLines().append(text);
        else
            previous(type, context, text);
    });
}

// Where the window is when the key comes.
enum class Stage { Idle, Playing, MenuOpen, MenuJustClosed };

// Text defaults to empty, which is what keys such as Shift, F5 and F10 carry; keys that yield a
// character pass it, "\r" for Enter.
KeyStroke stroke(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const char* text = "")
{
    return {key, modifiers, QString::fromLatin1(text)};
}

// One press and its release as a keyboard driver reports them, the modifiers held before it
// (QTest would press each held modifier first, which is a press of its own).
void pressHeld(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // The last argument marks the event as no auto-repeat. Press and release go to the same
    // widget, even when the press closes it.
    QTest::simulateEvent(target, true, key, modifiers, text, false);
    QTest::simulateEvent(target, false, key, modifiers, text, false);
}

// The fate a press is told with, from the line "key <name> press at <ms> ms, modifiers <mods>: <fate>".
const QRegularExpression kLine(QStringLiteral("^key (\\S+) press at \\d+ ms, modifiers (\\S+): (.*)$"));

} // namespace

// Lets a Stage travel through the data table's columns and QFETCH. The macro specializes a global
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Stage)

class KeyFateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        tapspire::windowtest::dropOffscreenSizeHintWarnings();
        collectKeyLog();
    }

    // Each row gives the stage, the key sent, and what must follow: the texts of Label1 and
    // Label2, then the modifiers and fate told in the log. KeyAscii is the code of the character
    // sent, so 'l' gives 108 and 'L' gives 76, though the typed line shows both as a capital: "AP"
    // becomes "APL".
    void eachPressIsToldOnceWithItsFate_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<KeyStroke>("key");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("typedLine");
        QTest::addColumn<QString>("modifiers");
        QTest::addColumn<QString>("fate");

        const QString idlePrompt = QStringLiteral("TapSpire Blitz");
        // Each game stage starts with "AP" typed for APPLE.
        QTest::newRow("a letter in a game is played")
            << Stage::Playing << typed('l') << "APPLE" << "APL" << "none" << "played as KeyAscii 108";
        QTest::newRow("a capital is played, Shift and all")
            << Stage::Playing << typed('L') << "APPLE" << "APL" << "Shift" << "played as KeyAscii 76";
        // The empty typed line is a placeholder: for idle rows the test compares Label2 with what
        // it showed before the press.
        QTest::newRow("a letter while idle is ignored, and says so")
            << Stage::Idle << typed('a') << idlePrompt << QString() << "none" << "ignored while idle: KeyAscii 97";
        // "AP" is not APPLE, but Enter still judges it, so the prompt moves on to ORANGE and the
        // typed line empties. Alt held must not turn character 13 into an access key.
        QTest::newRow("Enter with Alt still held from the menu judges the entry")
            << Stage::Playing << stroke(Qt::Key_Return, Qt::AltModifier, "\r") << "ORANGE" << "" << "Alt"
            << "played as KeyAscii 13";
        QTest::newRow("Backspace with Alt still held takes back a letter")
            << Stage::Playing << stroke(Qt::Key_Backspace, Qt::AltModifier, "\b") << "APPLE" << "A" << "Alt"
            << "played as KeyAscii 8";
        QTest::newRow("space with Alt still held is typed")
            << Stage::Playing << stroke(Qt::Key_Space, Qt::AltModifier, " ") << "APPLE" << "AP " << "Alt"
            << "played as KeyAscii 32";
        // The counterpart of the three rows above: Alt leaves Enter, Backspace and space as
        // typing, but makes a letter an access key, so "AP" stays as it is.
        QTest::newRow("Alt with a letter no menu has is an access key, not typing")
            << Stage::Playing << stroke(Qt::Key_L, Qt::AltModifier, "l") << "APPLE" << "AP" << "Alt"
            << "ignored: Alt makes it an access key, and no menu has it";
        QTest::newRow("Ctrl with Enter is no entry")
            << Stage::Playing << stroke(Qt::Key_Return, Qt::ControlModifier, "\r") << "APPLE" << "AP" << "Ctrl"
            << "ignored: Ctrl makes it a command, and the game has none";
        // The stroke carries no modifier, yet Shift is expected: QKeyEvent::modifiers() flips the
        // flag of a modifier key's own event, so a press of Shift without the flag reads as Shift.
        // The Alt row below works the same way.
        QTest::newRow("Shift alone is passed on")
            << Stage::Playing << stroke(Qt::Key_Shift) << "APPLE" << "AP" << "Shift"
            << "passed on as a modifier";
        QTest::newRow("Alt alone is passed on")
            << Stage::Playing << stroke(Qt::Key_Alt) << "APPLE" << "AP" << "Alt"
            << "passed on as a modifier";
        QTest::newRow("a function key types nothing")
            << Stage::Playing << stroke(Qt::Key_F5) << "APPLE" << "AP" << "none" << "ignored: types nothing";
        QTest::newRow("F10 opens the menu")
            << Stage::Playing << stroke(Qt::Key_F10) << "APPLE" << "AP" << "none" << "opened the menu";
        // G is the access key in the game menu's title, so this press opens the menu where Alt+L
        // above is ignored.
        QTest::newRow("Alt+G opens the menu")
            << Stage::Playing << stroke(Qt::Key_G, Qt::AltModifier, "g") << "APPLE" << "AP" << "Alt"
            << "opened the menu (access key)";
        QTest::newRow("a key in the open menu goes to it")
            << Stage::MenuOpen << typed('l') << "APPLE" << "AP" << "none" << "went to the open menu";
        // The letter goes to the menu widget while it is hidden, and must end up in the game: "AP"
        // becomes "APX".
        QTest::newRow("a letter queued for the closed menu is handed back and played")
            << Stage::MenuJustClosed << typed('x') << "APPLE" << "APX" << "none"
            << "played as KeyAscii 120, handed back from a closing menu";
        QTest::newRow("Enter queued for the closed menu is handed back and judges the entry")
            << Stage::MenuJustClosed << stroke(Qt::Key_Return, Qt::NoModifier, "\r") << "ORANGE" << "" << "none"
            << "played as KeyAscii 13, handed back from a closing menu";
    }

    void eachPressIsToldOnceWithItsFate()
    {
        QFETCH(Stage, stage);
        QFETCH(KeyStroke, key);
        QFETCH(QString, prompt);
        QFETCH(QString, typedLine);
        QFETCH(QString, modifiers);
        QFETCH(QString, fate);
        PlayedForm played;
        QVERIFY(played.waitUntilActive());
        auto* mnuGame = played.form.findChild<QMenu*>(QStringLiteral("mnuGame"));
        // Read before the press, since the table holds no text for the idle line.
        const QString idleLine = played.text("Label2");
        if (stage != Stage::Idle) {
            played.start();
            played.type(QStringLiteral("ap"));
        }
        // Opened with a real F10, which writes a log line of its own; the clear below removes it.
        if (stage == Stage::MenuOpen) {
            QTest::keyClick(&played.form, Qt::Key_F10);
            QTRY_VERIFY(mnuGame->isVisible());
        }
        // MenuJustClosed never opens the menu: sending to the hidden mnuGame is enough to stand
        // for a key that arrives after it closed.
        QWidget* target = stage == Stage::MenuOpen || stage == Stage::MenuJustClosed ? static_cast<QWidget*>(mnuGame) : &played.form;
        // Starting, typing "ap" and opening the menu are presses too. Without this clear the count
        // of one below could not hold.
        keyLines().clear();

        pressHeld(target, key.key, key.modifiers, key.text);

        QCOMPARE(played.text("Label1"), prompt);
        QCOMPARE(played.text("Label2"), stage == Stage::Idle ? idleLine : typedLine);
        // Checked before front() is used, which needs a non-empty list. Exactly one line also
        // means that the release is not logged.
        QVERIFY2(keyLines().size() == 1, qPrintable(keyLines().join(QLatin1Char('\n'))));
        const auto told = kLine.match(keyLines().front());
        QVERIFY2(told.hasMatch(), qPrintable(keyLines().front()));
        // Group 2 holds the modifiers and group 3 the fate; group 1, the key's name, is not
        // compared.
        QCOMPARE(told.captured(2), modifiers);
        QCOMPARE(told.captured(3), fate);
    }

    // A player holding Alt from Alt+G through the menu pick and the first Enter.
    void altHeldThroughTheMenuPickAndEnterStartsAndJudges()
    {
        PlayedForm played;
        QVERIFY(played.waitUntilActive());
        auto* mnuGame = played.form.findChild<QMenu*>(QStringLiteral("mnuGame"));
        keyLines().clear();

        pressHeld(&played.form, Qt::Key_Alt, Qt::AltModifier, QString());
        pressHeld(&played.form, Qt::Key_G, Qt::AltModifier, QStringLiteral("g"));
        QTRY_VERIFY(mnuGame->isVisible());
        // S is the access key of the Start item, so this pick closes the menu and begins a game at
        // APPLE.
        pressHeld(mnuGame, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
        QTRY_VERIFY(!mnuGame->isVisible());
        QCOMPARE(played.text("Label1"), QStringLiteral("APPLE"));
        // Enter goes where a keyboard would send it once the menu is gone: to the focus widget, or
        // to the form if nothing has the focus.
        QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &played.form;
        pressHeld(focus, Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"));

        // Nothing was typed, so Enter judges an empty entry: a miss, and the next prompt.
        QCOMPARE(played.text("Label1"), QStringLiteral("ORANGE"));
        QCOMPARE(played.text("Label3"), QStringLiteral("Miss!"));
        QStringList fates;
        // A line that doesn't match kLine yields an empty fate, which makes the comparison below
        // fail.
        for (const QString& line : keyLines())
            fates << kLine.match(line).captured(3);
        QCOMPARE(fates, (QStringList{QStringLiteral("passed on as a modifier"), QStringLiteral("opened the menu (access key)"),
                                     QStringLiteral("went to the open menu"), QStringLiteral("played as KeyAscii 13")}));
    }

    // With a screen reader listening, Qt holds each key press until the reader has seen it and
    // then posts it again, while the shortcut of Alt+G is taken at once: the press of Alt comes
    // after the menu it helped open. Qt's menus close on a press of Alt where the style lets Alt
    // move through menus, and a blind player heard the menu close as it opened.
    void altPressPostedAfterTheMenuOpenedLeavesItOpen()
    {
        PlayedForm played;
        QVERIFY(played.waitUntilActive());
        auto* mnuGame = played.form.findChild<QMenu*>(QStringLiteral("mnuGame"));
        pressHeld(&played.form, Qt::Key_G, Qt::AltModifier, QStringLiteral("g"));
        QTRY_VERIFY(mnuGame->isVisible());
        keyLines().clear();

        // Posted to the QWindow, not sent to a widget, so the events take the path of reposted
        // ones. The event queue takes ownership of them. The flags describe the state before each
        // event: no Alt at the press, Alt at the release.
        QCoreApplication::postEvent(played.form.windowHandle(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier));
        QCoreApplication::postEvent(played.form.windowHandle(),
                                    new QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier));
        // Posted events arrive only when the event loop runs, which this retrying check sees to.
        QTRY_COMPARE(keyLines().size(), 1);

        QVERIFY(mnuGame->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), mnuGame);
        QVERIFY2(keyLines().front().endsWith(QLatin1String("went to the open menu (reposted by the screen reader bridge)")),
                 qPrintable(keyLines().front()));
        // The menu must not just be visible but still take keys: plain S picks Start.
        pressHeld(mnuGame, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
        QTRY_VERIFY(!mnuGame->isVisible());
        QCOMPARE(played.text("Label1"), QStringLiteral("APPLE"));
    }

    void theKeyLogIsQuietUnlessAskedFor()
    {
        // Drops the rule set by collectKeyLog(); the handler stays installed and would still catch
        // any line.
        QLoggingCategory::setFilterRules(QString());
        PlayedForm played;
        played.start();
        keyLines().clear();

        played.type(QStringLiteral("apple"));
        played.pressReturn();

        // The new prompt proves that the presses were handled, so an empty log means silence and
        // not lost keys.
        QCOMPARE(played.text("Label1"), QStringLiteral("ORANGE"));
        QCOMPARE(keyLines(), QStringList());
        // The rule is global to the process, so it is put back for whatever test runs next.
        QLoggingCategory::setFilterRules(QStringLiteral("tapspire.keys.debug=true"));
    }
};

QTEST_MAIN(KeyFateTest)
#include "key_fate_test.moc"
