// Playing through the window: the game menu from the keyboard, typing and judging, the
// feedback flash, the result message, leaving the program, and what screen readers are told.

#include "ResultMessage.h"
#include "SignalQuitter.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>

#include <csignal>
#include <functional>

using tapspire::windowtest::KeyStroke;
using tapspire::windowtest::PlayedForm;
using tapspire::windowtest::press;
using tapspire::windowtest::typed;

namespace {

// Key events as the X11 keyboard driver reports them, text included.
const KeyStroke kReturn{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const KeyStroke kKeypadEnter{Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")};
const KeyStroke kBackspace{Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")};

KeyStroke withModifiers(Qt::Key key, Qt::KeyboardModifiers modifiers, const char* text = "")
{
    return {key, modifiers, QString::fromLatin1(text)};
}

KeyStroke silent(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {key, modifiers, QString()};
}

// Every prompt typed the moment it appears earns 500 points per character; the 30 prompts have
// 302 characters in all. The code for that total is worked out by hand from the scheme's rules.
const QString kWholeGameAtOnceScore = QStringLiteral("151000");
const QString kWholeGameAtOnceCode = QStringLiteral("TB-186-200-18416");

const QString kTitleScreenPrompt = QStringLiteral("TapSpire Blitz");

enum class Dismissal { OkButton, EscapeKey, CloseBox };
enum class Moment { TitleScreen, Typing, Flash, Result };
enum class Ending { ExitMenu, ExitKeys, CloseWindow };

// Runs `act` from inside the result message's own event loop once it is on screen. The box is
// closed after `act` whatever it did, so a dismissal that fails cannot hang the test.
void whenResultMessageOpens(const std::function<void(QMessageBox&)>& act, int triesLeft = 500)
{
    QTimer::singleShot(10, qApp, [act, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            if (triesLeft > 0)
                whenResultMessageOpens(act, triesLeft - 1);
            return;
        }
        act(*box);
        if (box->isVisible())
            box->done(QMessageBox::Ok);
    });
}

// A key dismisses the result only once it has been on screen for a moment; the click at once.
void dismiss(QMessageBox& box, Dismissal how, tapspire::testing::FakeTicks& ticks)
{
    switch (how) {
    case Dismissal::OkButton:
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        break;
    case Dismissal::EscapeKey:
        ticks.advance(static_cast<std::uint32_t>(tapspire::ResultMessage::kGuardMs));
        QTest::keyClick(box.focusWidget() != nullptr ? box.focusWidget() : &box, Qt::Key_Escape);
        break;
    case Dismissal::CloseBox:
        box.close();
        break;
    }
}

// Types every prompt as it appears, with the clock standing still, and presses Return; the last
// Return opens the result message, handled by `whileResultOpen`.
void playEveryPrompt(PlayedForm& played, const std::function<void(QMessageBox&)>& whileResultOpen)
{
    constexpr int kPrompts = 30;
    for (int question = 0; question < kPrompts; ++question) {
        played.typeShownPrompt();
        if (question == kPrompts - 1)
            whenResultMessageOpens(whileResultOpen);
        played.pressReturn();
    }
}

// Brings a window on the title screen to a moment of play short of the result message.
void playUntil(PlayedForm& played, Moment moment)
{
    if (moment == Moment::TitleScreen)
        return;
    played.start();
    played.type(QStringLiteral("app"));
    if (moment == Moment::Flash) {
        played.type(QStringLiteral("le"));
        played.pressReturn();
    }
}

constexpr int kLoopKeptRunning = 99;

// Runs the application's event loop as main() does. A loop that does not end is stopped after
// a generous while, so the failure shows as a status instead of a hang.
int runEventLoop()
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(kLoopKeptRunning); });
    watchdog.start(20000);
    return QCoreApplication::exec();
}

// Counts the paints of one widget while it lives.
class PaintCount final : public QObject {
public:
    explicit PaintCount(QWidget& widget)
        : widget_(widget)
    {
        widget_.installEventFilter(this);
    }
    ~PaintCount() override { widget_.removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QWidget& widget_;
};

// Counts message boxes shown while it lives, and closes each at once so none can block.
class MessageBoxWatch final : public QObject {
public:
    MessageBoxWatch() { qApp->installEventFilter(this); }
    ~MessageBoxWatch() override { qApp->removeEventFilter(this); }

    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                ++shown;
                QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
            }
        }
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Dismissal)
Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Ending)

class PlayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tapspire::windowtest::dropOffscreenSizeHintWarnings(); }

    void altGOpensTheGameMenuAndSStartsTheGame();

    void keysBeforeStartChangeNothing_data();
    void keysBeforeStartChangeNothing();
    void keysEditTheTypedLine_data();
    void keysEditTheTypedLine();
    void enterJudgesTheTypedLine_data();
    void enterJudgesTheTypedLine();

    void feedbackFlashEndsWhenTimer1Fires();
    void startDuringPlayBeginsAgainWithTheFlashEnded_data();
    void startDuringPlayBeginsAgainWithTheFlashEnded();

    void resultMessageShowsScoreAndCodeUntilDismissed_data();
    void resultMessageShowsScoreAndCodeUntilDismissed();
    void closingTheWindowWhileTheResultIsOpenIsRefused();

    void exitOrClosingEndsTheEventLoopWithoutAResult_data();
    void exitOrClosingEndsTheEventLoopWithoutAResult();

    void quitSignalEndsTheProgramAtAnyMoment_data();
    void quitSignalEndsTheProgramAtAnyMoment();

    void accessibleNameFollowsTheShownText_data();
    void accessibleNameFollowsTheShownText();
};

void PlayTest::altGOpensTheGameMenuAndSStartsTheGame()
{
    PlayedForm played;
    QVERIFY(played.waitUntilActive());
    auto* mnuGame = played.form.findChild<QMenu*>(QStringLiteral("mnuGame"));

    QTest::keyClick(&played.form, Qt::Key_G, Qt::AltModifier);
    QTRY_VERIFY(mnuGame->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), mnuGame);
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
    const QStringList before{played.text("Label1"), played.text("Label2"), played.text("Label3"),
                             played.text("Label4")};

    press(&played.form, keys);

    QCOMPARE((QStringList{played.text("Label1"), played.text("Label2"), played.text("Label3"),
                          played.text("Label4")}),
             before);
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
    QTest::newRow("Backspace takes back the last letter")
        << typed("appx") + QList<KeyStroke>{kBackspace} + typed("le") << "APPLE";
    QTest::newRow("Backspace on an empty line does nothing")
        << QList<KeyStroke>{kBackspace, kBackspace} + typed("a") << "A";
    QTest::newRow("space is typed") << typed("good luck") << "GOOD LUCK";
    QTest::newRow("digits and punctuation are ignored") << typed("a1b2!.,-?'c0") << "ABC";
    QTest::newRow("keypad digits are ignored")
        << typed("a") + QList<KeyStroke>{withModifiers(Qt::Key_5, Qt::KeypadModifier, "5")} << "A";
    QTest::newRow("Ctrl with a letter is ignored")
        << typed("ap")
               + QList<KeyStroke>{withModifiers(Qt::Key_A, Qt::ControlModifier, "\x01"),
                                  withModifiers(Qt::Key_H, Qt::ControlModifier, "\b"),
                                  withModifiers(Qt::Key_M, Qt::ControlModifier, "\r"),
                                  withModifiers(Qt::Key_J, Qt::ControlModifier, "\n")}
        << "AP";
    QTest::newRow("Ctrl with Backspace or Return is ignored")
        << typed("ap")
               + QList<KeyStroke>{withModifiers(Qt::Key_Backspace, Qt::ControlModifier, "\b"),
                                  withModifiers(Qt::Key_Return, Qt::ControlModifier, "\r")}
        << "AP";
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

    QTest::newRow("Return after the prompt scores")
        << typed("apple") << kReturn << 0u << "Get 2500Pts." << "SCORE:2500";
    QTest::newRow("keypad Enter after the prompt scores")
        << typed("apple") << kKeypadEnter << 0u << "Get 2500Pts." << "SCORE:2500";
    QTest::newRow("a second's thought costs points")
        << typed("apple") << kReturn << 1000u << "Get 2000Pts." << "SCORE:2000";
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
    played.ticks.advance(thinkingMs);

    press(&played.form, enter);

    const QLabel* label3 = played.label("Label3");
    QCOMPARE(label3->text(), feedback);
    QVERIFY(label3->isVisible());
    // The feedback keeps its top-left corner and fits its text.
    QCOMPARE(label3->pos(), QPoint(3120 / 15, 120 / 15));
    QCOMPARE(label3->size(), label3->sizeHint());
    QCOMPARE(played.text("Label4"), scoreLine);
    QCOMPARE(played.text("Label1"), QStringLiteral("ORANGE"));
    QCOMPARE(played.text("Label2"), QString());
}

void PlayTest::feedbackFlashEndsWhenTimer1Fires()
{
    PlayedForm played;
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));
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
    QVERIFY(timer1->remainingTime() > 1100);

    // The window's clock counts the flash's time from when it is on screen: once it has been
    // painted and the paint pass is over, 1200 ms on that clock end it when Timer1 next wakes.
    QTRY_VERIFY(feedbackPaints.count > 0);
    QCoreApplication::sendPostedEvents();
    played.ticks.advance(1200);
    QTRY_VERIFY_WITH_TIMEOUT(!played.label("Label3")->isVisible(), 20000);

    QVERIFY(!timer1->isActive());
    QCOMPARE(played.text("Label1"), QStringLiteral("ORANGE"));
    QCOMPARE(played.text("Label4"), QStringLiteral("SCORE:2500"));
}

void PlayTest::startDuringPlayBeginsAgainWithTheFlashEnded_data()
{
    QTest::addColumn<QList<KeyStroke>>("keys");

    QTest::newRow("while typing") << typed("app");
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
    QVERIFY(!played.timer1()->isActive());
}

void PlayTest::resultMessageShowsScoreAndCodeUntilDismissed_data()
{
    QTest::addColumn<Dismissal>("dismissal");

    QTest::newRow("OK clicked") << Dismissal::OkButton;
    QTest::newRow("Escape pressed") << Dismissal::EscapeKey;
    QTest::newRow("box closed") << Dismissal::CloseBox;
}

void PlayTest::resultMessageShowsScoreAndCodeUntilDismissed()
{
    QFETCH(Dismissal, dismissal);
    PlayedForm played;
    const QString creditLine = QStringLiteral("by the Tapspire team");
    played.start();

    struct Seen {
        bool shown = false;
        QString objectName, title, text;
        QMessageBox::Icon icon = QMessageBox::Information;
        bool iconPixmapEmpty = false;
        qsizetype buttonCount = 0;
        QMessageBox::StandardButtons standardButtons;
        bool goneAfterDismissal = false;
    } seen;
    playEveryPrompt(played, [&seen, &played, dismissal](QMessageBox& box) {
        seen = {true,
                box.objectName(),
                box.windowTitle(),
                box.text(),
                box.icon(),
                box.iconPixmap().isNull(),
                box.buttons().size(),
                box.standardButtons(),
                false};
        dismiss(box, dismissal, played.ticks);
        seen.goneAfterDismissal = !box.isVisible();
    });

    QVERIFY2(seen.shown, "no result message appeared after the last word");
    QCOMPARE(seen.objectName, QStringLiteral("resultMessage"));
    QCOMPARE(seen.title, QStringLiteral("Tapspire Blitz"));
    QCOMPARE(seen.text, QStringLiteral("Finish! Your Score=%1\nPassword: %2").arg(kWholeGameAtOnceScore,
                                                                                  kWholeGameAtOnceCode));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QVERIFY(seen.iconPixmapEmpty);
    QCOMPARE(seen.buttonCount, 1);
    QCOMPARE(seen.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen.goneAfterDismissal);

    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(played.text("Label1"), kTitleScreenPrompt);
    QCOMPARE(played.text("Label2"), creditLine);
    QCOMPARE(played.text("Label4"), QStringLiteral("SCORE:%1").arg(kWholeGameAtOnceScore));

    played.type(QStringLiteral("apple"));
    QCOMPARE(played.text("Label2"), creditLine);
}

void PlayTest::closingTheWindowWhileTheResultIsOpenIsRefused()
{
    PlayedForm played;
    played.start();
    bool closeAccepted = true;
    bool windowShown = false;
    bool resultStillOpen = false;

    playEveryPrompt(played, [&](QMessageBox& box) {
        closeAccepted = played.form.close();
        windowShown = played.form.isVisible();
        resultStillOpen = box.isVisible();
        dismiss(box, Dismissal::OkButton, played.ticks);
    });

    QVERIFY(!closeAccepted);
    QVERIFY(windowShown);
    QVERIFY(resultStillOpen);
    QVERIFY(played.form.isVisible());
    QCOMPARE(played.text("Label1"), kTitleScreenPrompt);
    played.start();
    QCOMPARE(played.text("Label1"), QStringLiteral("APPLE"));
}

void PlayTest::exitOrClosingEndsTheEventLoopWithoutAResult_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<Ending>("ending");

    QTest::newRow("Exit on the title screen") << Moment::TitleScreen << Ending::ExitMenu;
    QTest::newRow("Exit while typing") << Moment::Typing << Ending::ExitMenu;
    QTest::newRow("Exit during the flash") << Moment::Flash << Ending::ExitMenu;
    QTest::newRow("Alt+G then X while typing") << Moment::Typing << Ending::ExitKeys;
    QTest::newRow("window closed on the title screen") << Moment::TitleScreen << Ending::CloseWindow;
    QTest::newRow("window closed while typing") << Moment::Typing << Ending::CloseWindow;
    QTest::newRow("window closed during the flash") << Moment::Flash << Ending::CloseWindow;
}

void PlayTest::exitOrClosingEndsTheEventLoopWithoutAResult()
{
    QFETCH(Moment, moment);
    QFETCH(Ending, ending);
    PlayedForm played;
    QVERIFY(played.waitUntilActive());
    playUntil(played, moment);
    QCOMPARE(played.timer1()->isActive(), moment == Moment::Flash);
    MessageBoxWatch messageBoxes;
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, &played.form, [&played, ending] {
        switch (ending) {
        case Ending::ExitMenu:
            played.action("mnuExit")->trigger();
            break;
        case Ending::ExitKeys:
            QTest::keyClick(&played.form, Qt::Key_G, Qt::AltModifier);
            if (QWidget* menu = QApplication::activePopupWidget())
                QTest::keyClick(menu, Qt::Key_X);
            break;
        case Ending::CloseWindow:
            played.form.close();
            break;
        }
    });

    const int status = runEventLoop();

    QVERIFY2(status != kLoopKeptRunning, "the event loop kept running");
    QCOMPARE(status, 0);
    QCOMPARE(aboutToQuit.count(), 1);
    QCOMPARE(messageBoxes.shown, 0);
    QVERIFY(!played.form.isVisible());
}

void PlayTest::quitSignalEndsTheProgramAtAnyMoment_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<Moment>("moment");

    QTest::newRow("SIGTERM on the title screen") << SIGTERM << Moment::TitleScreen;
    QTest::newRow("SIGINT while typing") << SIGINT << Moment::Typing;
    QTest::newRow("SIGTERM during the flash") << SIGTERM << Moment::Flash;
    QTest::newRow("SIGTERM while the result is open") << SIGTERM << Moment::Result;
}

void PlayTest::quitSignalEndsTheProgramAtAnyMoment()
{
    QFETCH(int, signalNumber);
    QFETCH(Moment, moment);
    tapspire::SignalQuitter quitter;
    PlayedForm played;
    QVERIFY(played.waitUntilActive());
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, &played.form, [&played, moment, signalNumber] {
        if (moment != Moment::Result) {
            playUntil(played, moment);
            std::raise(signalNumber);
            return;
        }
        played.start();
        playEveryPrompt(played, [signalNumber](QMessageBox& box) {
            std::raise(signalNumber);
            // The signal is picked up by the result message's own event loop.
            [[maybe_unused]] const bool closed = QTest::qWaitFor([&box] { return !box.isVisible(); });
        });
    });

    const int status = runEventLoop();

    QVERIFY2(status != kLoopKeptRunning, "the event loop kept running");
    QCOMPARE(status, 0);
    QCOMPARE(aboutToQuit.count(), 1);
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
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QStringList shown;
    QStringList announced;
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
    played.type(QStringLiteral("x"));
    played.pressReturn();
    note();

    QCOMPARE(announced, shown);
    shown.removeDuplicates();
    QVERIFY2(shown.size() > 1, "the text never changed, so nothing was followed");
    QCOMPARE(label->accessibleDescription(), role);
    QCOMPARE(accessible->text(QAccessible::Description), role);
}

QTEST_MAIN(PlayTest)
#include "play_test.moc"
