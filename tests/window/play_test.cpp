// Playing through the window: the game menu from the keyboard, typing and judging, the
// feedback flash, a Start that begins again, and the labels as a screen reader reads them.

#include "window_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>

using tapspire::windowtest::KeyStroke;
using tapspire::windowtest::PlayedForm;
using tapspire::windowtest::press;
using tapspire::windowtest::typed;

namespace {

// Key events as the X11 keyboard driver reports them, text included.
const KeyStroke kReturn{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
// The keypad's Enter has its own key code and carries the keypad modifier, so a form that knew
// just Key_Return, or turned away every modifier, would fail the rows that use this stroke.
const KeyStroke kKeypadEnter{Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")};
const KeyStroke kBackspace{Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")};

// The text is read as Latin-1, so an escape such as "\x01" becomes one control character, the way
// a Ctrl combination reaches the form.
KeyStroke withModifiers(Qt::Key key, Qt::KeyboardModifiers modifiers, const char* text = "")
{
    return {key, modifiers, QString::fromLatin1(text)};
}

// A stroke with a null text, as arrows, function keys and bare modifier keys produce.
KeyStroke silent(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {key, modifiers, QString()};
}

const QString kTitleScreenPrompt = QStringLiteral("TapSpire Blitz");

// Counts the paints of one widget while it lives.
class PaintCount final : public QObject {
public:
    // The widget is held by reference and used again in the destructor, so it must outlive the
    // counter. Declare the counter after the form that owns the widget.
    explicit PaintCount(QWidget& widget)
        : widget_(widget)
    {
        widget_.installEventFilter(this);
    }
    ~PaintCount() override { widget_.removeEventFilter(this); }

    int count = 0;

protected:
    // The count goes up before the widget handles its paint, so a count above zero means that a
    // paint has been delivered, not that the paint pass is over. Returning false lets the event go
    // on to the widget; returning true would swallow the paint.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QWidget& widget_;
};

} // namespace

class PlayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tapspire::windowtest::dropOffscreenSizeHintWarnings(); }

    void altGOpensTheGameMenuAndSStartsTheGame();

    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name once per row. Each row builds its own PlayedForm, so no game state passes from one row
    // to the next.
    void keysBeforeStartChangeNothing_data();
    void keysBeforeStartChangeNothing();
    void keysEditTheTypedLine_data();
    void keysEditTheTypedLine();
    void enterJudgesTheTypedLine_data();
    void enterJudgesTheTypedLine();

    void feedbackFlashEndsWhenTimer1Fires();
    void startDuringPlayBeginsAgainWithTheFlashEnded_data();
    void startDuringPlayBeginsAgainWithTheFlashEnded();

    void accessibleNameFollowsTheShownText_data();
    void accessibleNameFollowsTheShownText();
};

void PlayTest::altGOpensTheGameMenuAndSStartsTheGame()
{
    PlayedForm played;
    // Alt+G is matched as a shortcut, which Qt does only for the active window, so the key must
    // not be sent before activation.
    QVERIFY(played.waitUntilActive());
    auto* mnuGame = played.form.findChild<QMenu*>(QStringLiteral("mnuGame"));

    QTest::keyClick(&played.form, Qt::Key_G, Qt::AltModifier);
    QTRY_VERIFY(mnuGame->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), mnuGame);
    // The S goes to the popup itself, because an open menu takes the keyboard and matches its own
    // access keys.
    QTest::keyClick(mnuGame, Qt::Key_S);

    QTRY_VERIFY(!mnuGame->isVisible());
    QCOMPARE(played.text("Label1"), QStringLiteral("APPLE"));
    QCOMPARE(played.text("Label2"), QString());
    QCOMPARE(played.text("Label4"), QStringLiteral("SCORE:0"));
}

void PlayTest::keysBeforeStartChangeNothing_data()
{
    QTest::addColumn<QList<KeyStroke>>("keys");

    QTest::newRow("letters") << typed("apple");
    QTest::newRow("space") << typed(" ");
    QTest::newRow("Backspace") << QList<KeyStroke>{kBackspace};
    QTest::newRow("Return") << QList<KeyStroke>{kReturn};
    QTest::newRow("keypad Enter") << QList<KeyStroke>{kKeypadEnter};
}

void PlayTest::keysBeforeStartChangeNothing()
{
    QFETCH(QList<KeyStroke>, keys);
    PlayedForm played;
    // Taken before any Start, so this is the idle screen that the keys must leave as it is.
    const QStringList before{played.text("Label1"), played.text("Label2"), played.text("Label3"),
                             played.text("Label4")};

    press(&played.form, keys);

    QCOMPARE((QStringList{played.text("Label1"), played.text("Label2"), played.text("Label3"),
                          played.text("Label4")}),
             before);
    // The comparison above would also pass if the screen had been wrong from the beginning, so the
    // idle state is checked outright too: title prompt, no feedback, no running timer.
    QCOMPARE(played.text("Label1"), kTitleScreenPrompt);
    QVERIFY(!played.label("Label3")->isVisible());
    QVERIFY(!played.timer1()->isActive());
}

void PlayTest::keysEditTheTypedLine_data()
{
    QTest::addColumn<QList<KeyStroke>>("keys");
    QTest::addColumn<QString>("typedLine");

    QTest::newRow("small letters show as capitals") << typed("apple") << "APPLE";
    QTest::newRow("capitals stay capitals") << typed("APPLE") << "APPLE";
    // The line goes APPX, then APP after Backspace, then APPLE.
    QTest::newRow("Backspace takes back the last letter")
        << typed("appx") + QList<KeyStroke>{kBackspace} + typed("le") << "APPLE";
    // Two Backspaces come before the first letter. The "A" that follows shows that they left the
    // line empty and usable.
    QTest::newRow("Backspace on an empty line does nothing")
        << QList<KeyStroke>{kBackspace, kBackspace} + typed("a") << "A";
    QTest::newRow("space is typed") << typed("good luck") << "GOOD LUCK";
    // Only a, b and c survive from this mix, which also shows that an ignored character does not
    // stop the ones after it.
    QTest::newRow("digits and punctuation are ignored") << typed("a1b2!.,-?'c0") << "ABC";
    QTest::newRow("keypad digits are ignored")
        << typed("a") + QList<KeyStroke>{withModifiers(Qt::Key_5, Qt::KeypadModifier, "5")} << "A";
    // With Ctrl held, H, M and J carry the same text as Backspace, Return and a line feed. A form
    // that went by the text alone would cut AP to A or judge the line.
    QTest::newRow("Ctrl with a letter is ignored")
        << typed("ap")
               + QList<KeyStroke>{withModifiers(Qt::Key_A, Qt::ControlModifier, "\x01"),
                                  withModifiers(Qt::Key_H, Qt::ControlModifier, "\b"),
                                  withModifiers(Qt::Key_M, Qt::ControlModifier, "\r"),
                                  withModifiers(Qt::Key_J, Qt::ControlModifier, "\n")}
        << "AP";
    // Here the key codes are the real Backspace and Return, so only the Ctrl modifier sets them
    // apart from the strokes that edit or judge.
    QTest::newRow("Ctrl with Backspace or Return is ignored")
        << typed("ap")
               + QList<KeyStroke>{withModifiers(Qt::Key_Backspace, Qt::ControlModifier, "\b"),
                                  withModifiers(Qt::Key_Return, Qt::ControlModifier, "\r")}
        << "AP";
    // The text is an ordinary letter, so the modifier is the one thing that can keep it off the
    // line.
    QTest::newRow("Alt with a letter is ignored")
        << typed("ap")
               + QList<KeyStroke>{withModifiers(Qt::Key_A, Qt::AltModifier, "a"),
                                  withModifiers(Qt::Key_E, Qt::AltModifier, "e")}
        << "AP";
    QTest::newRow("Meta with a letter is ignored")
        << typed("ap") + QList<KeyStroke>{withModifiers(Qt::Key_A, Qt::MetaModifier, "a")} << "AP";
    QTest::newRow("keys that type nothing do nothing")
        << typed("ap")
               + QList<KeyStroke>{silent(Qt::Key_Left), silent(Qt::Key_Right), silent(Qt::Key_Up),
                                  silent(Qt::Key_Down), silent(Qt::Key_Home), silent(Qt::Key_F5),
                                  silent(Qt::Key_Shift, Qt::ShiftModifier),
                                  silent(Qt::Key_Control, Qt::ControlModifier)}
        << "AP";
    // These keys do carry text, a control character each, so a check for empty text would not be
    // enough to keep them out. Delete must not take back a letter either.
    QTest::newRow("Escape, Tab and Delete are ignored")
        << typed("ap")
               + QList<KeyStroke>{withModifiers(Qt::Key_Escape, Qt::NoModifier, "\x1b"),
                                  withModifiers(Qt::Key_Tab, Qt::NoModifier, "\t"),
                                  withModifiers(Qt::Key_Delete, Qt::NoModifier, "\x7f")}
        << "AP";
}

void PlayTest::keysEditTheTypedLine()
{
    QFETCH(QList<KeyStroke>, keys);
    QFETCH(QString, typedLine);
    PlayedForm played;
    played.start();

    press(&played.form, keys);

    QCOMPARE(played.text("Label2"), typedLine);
    // A key wrongly taken as Enter would score a miss and leave the score at 0, so the score alone
    // would not show it. The prompt moving on from APPLE or the feedback appearing would.
    QCOMPARE(played.text("Label1"), QStringLiteral("APPLE"));
    QCOMPARE(played.text("Label4"), QStringLiteral("SCORE:0"));
    QVERIFY(!played.label("Label3")->isVisible());
}

void PlayTest::enterJudgesTheTypedLine_data()
{
    QTest::addColumn<QList<KeyStroke>>("keys");
    QTest::addColumn<KeyStroke>("enter");
    QTest::addColumn<uint>("thinkingMs");
    QTest::addColumn<QString>("feedback");
    QTest::addColumn<QString>("scoreLine");

    // An answer at once earns 500 points for each character, and APPLE has five: 5 * 500 = 2500.
    QTest::newRow("Return after the prompt scores")
        << typed("apple") << kReturn << 0u << "Get 2500Pts." << "SCORE:2500";
    QTest::newRow("keypad Enter after the prompt scores")
        << typed("apple") << kKeypadEnter << 0u << "Get 2500Pts." << "SCORE:2500";
    // After 1000 ms each character is worth (5000 - 1000) / 10 = 400 points, so APPLE earns 5 *
    // 400 = 2000.
    QTest::newRow("a second's thought costs points")
        << typed("apple") << kReturn << 1000u << "Get 2000Pts." << "SCORE:2000";
    // The same five letters in another order: neither the length nor the set of letters is enough
    // for a hit.
    QTest::newRow("Return after a wrong word misses") << typed("appel") << kReturn << 0u << "Miss!" << "SCORE:0";
    QTest::newRow("keypad Enter after a wrong word misses")
        << typed("appel") << kKeypadEnter << 0u << "Miss!" << "SCORE:0";
    QTest::newRow("Return after part of the word misses") << typed("appl") << kReturn << 0u << "Miss!" << "SCORE:0";
    QTest::newRow("Return on an empty line misses") << QList<KeyStroke>{} << kReturn << 0u << "Miss!" << "SCORE:0";
}

void PlayTest::enterJudgesTheTypedLine()
{
    QFETCH(QList<KeyStroke>, keys);
    QFETCH(KeyStroke, enter);
    QFETCH(uint, thinkingMs);
    QFETCH(QString, feedback);
    QFETCH(QString, scoreLine);
    PlayedForm played;
    played.start();
    press(&played.form, keys);
    // The fake clock stands still while the keys are sent, so the time between Start and Enter is
    // exactly thinkingMs, however slowly the test runs.
    played.ticks.advance(thinkingMs);

    press(&played.form, enter);

    const QLabel* label3 = played.label("Label3");
    QCOMPARE(label3->text(), feedback);
    QVERIFY(label3->isVisible());
    // The feedback keeps its top-left corner and fits its text.
    QCOMPARE(label3->pos(), QPoint(3120 / 15, 120 / 15));
    // The feedback texts differ in width, so the label has to be resized for each one.
    QCOMPARE(label3->size(), label3->sizeHint());
    QCOMPARE(played.text("Label4"), scoreLine);
    // The game moves on to the next prompt and clears the typed line after a miss as well as after
    // a hit.
    QCOMPARE(played.text("Label1"), QStringLiteral("ORANGE"));
    QCOMPARE(played.text("Label2"), QString());
}

void PlayTest::feedbackFlashEndsWhenTimer1Fires()
{
    PlayedForm played;
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));
    // Installed before play starts, while the label is still hidden, so the first paint of the
    // feedback cannot be missed.
    PaintCount feedbackPaints(*played.label("Label3"));
    played.start();
    played.type(QStringLiteral("apple"));
    played.pressReturn();
    const QTimer* timer1 = played.timer1();
    QVERIFY(timer1);
    QVERIFY(played.label("Label3")->isVisible());
    QVERIFY(timer1->isActive());
    QCOMPARE(timer1->timerType(), Qt::PreciseTimer);
    // Its first wake comes a little before the due time, to wait out the rest precisely.
    QVERIFY(timer1->remainingTime() <= 1200);
    // remainingTime() runs on real time, not on the fake clock. The lower bound shows that the
    // timer was started for nearly the whole 1200 ms, with 100 ms of room for the early wake and
    // for the time the test itself takes.
    QVERIFY(timer1->remainingTime() > 1100);

    // The window's clock counts the flash's time from when it is on screen: once it has been
    // painted and the paint pass is over, 1200 ms on that clock end it when Timer1 next wakes.
    QTRY_VERIFY(feedbackPaints.count > 0);
    // Delivers what was posted during the paint before the clock moves. If the flash's start were
    // noted only after the advance, the 1200 ms would not count towards it and the label would
    // stay.
    QCoreApplication::sendPostedEvents();
    played.ticks.advance(1200);
    // The clock has already moved, but the label goes only when Timer1 wakes in real time, so the
    // wait is far longer than the flash to allow for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!played.label("Label3")->isVisible(), 20000);

    QVERIFY(!timer1->isActive());
    QCOMPARE(played.text("Label1"), QStringLiteral("ORANGE"));
    QCOMPARE(played.text("Label4"), QStringLiteral("SCORE:2500"));
}

void PlayTest::startDuringPlayBeginsAgainWithTheFlashEnded_data()
{
    QTest::addColumn<QList<KeyStroke>>("keys");

    QTest::newRow("while typing") << typed("app");
    // This row leaves the most to undo: a score of 2500, the prompt ORANGE, visible feedback and a
    // running Timer1. The row above leaves just a half-typed line.
    QTest::newRow("during the flash") << typed("apple") + QList<KeyStroke>{kReturn};
}

void PlayTest::startDuringPlayBeginsAgainWithTheFlashEnded()
{
    QFETCH(QList<KeyStroke>, keys);
    PlayedForm played;
    played.start();
    press(&played.form, keys);

    played.start();

    QCOMPARE(played.text("Label1"), QStringLiteral("APPLE"));
    QCOMPARE(played.text("Label2"), QString());
    QCOMPARE(played.text("Label4"), QStringLiteral("SCORE:0"));
    QVERIFY(!played.label("Label3")->isVisible());
    // A timer left running from the old flash could fire in the new game and cut short its first
    // feedback.
    QVERIFY(!played.timer1()->isActive());
}

void PlayTest::accessibleNameFollowsTheShownText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("role");

    QTest::newRow("prompt") << "Label1" << "Prompt";
    QTest::newRow("typed line") << "Label2" << "Typed text";
    QTest::newRow("feedback") << "Label3" << "Feedback";
    QTest::newRow("score line") << "Label4" << "Score";
}

void PlayTest::accessibleNameFollowsTheShownText()
{
    QFETCH(QString, name);
    QFETCH(QString, role);
    PlayedForm played;
    QLabel* label = played.label(name.toLatin1().constData());
    // Fetched once and asked again after each step, so the name has to follow the label's current
    // text and not the text it had at this point.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QStringList shown;
    QStringList announced;
    // Records the label's text and its accessible name at the same moment, which keeps the two
    // lists in step for the comparison at the end.
    const auto note = [&] {
        shown << label->text();
        announced << accessible->text(QAccessible::Name);
    };

    note();
    played.start();
    note();
    played.type(QStringLiteral("apple"));
    note();
    played.pressReturn();
    note();
    // The prompt is now ORANGE, so "x" is a miss. That gives the feedback label a second text
    // after the hit.
    played.type(QStringLiteral("x"));
    played.pressReturn();
    note();

    QCOMPARE(announced, shown);
    // Equal lists prove little if the text stood still. For Label1 the five readings are the
    // title, APPLE, APPLE, ORANGE and BLUEBERRY, which leaves four distinct texts. The comparison
    // has to come first, since this call shortens the list.
    shown.removeDuplicates();
    QVERIFY2(shown.size() > 1, "the text never changed, so nothing was followed");
    QCOMPARE(label->accessibleDescription(), role);
    QCOMPARE(accessible->text(QAccessible::Description), role);
}

// The test class is declared in a .cpp file, so its moc output is included here at the end, after
// the class it describes.
QTEST_MAIN(PlayTest)
#include "play_test.moc"
