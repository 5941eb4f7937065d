// The end of a game and of the program, through the window: the result message and its
// dismissals, a close refused while it is open, and every way out ending the event loop as
// main() runs it, a quit signal included.

#include "ResultMessage.h"
#include "SignalQuitter.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>

#include <csignal>
#include <functional>

using tapspire::windowtest::PlayedForm;

namespace {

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

class EndingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tapspire::windowtest::dropOffscreenSizeHintWarnings(); }

    void resultMessageShowsScoreAndCodeUntilDismissed_data();
    void resultMessageShowsScoreAndCodeUntilDismissed();
    void closingTheWindowWhileTheResultIsOpenIsRefused();

    void exitOrClosingEndsTheEventLoopWithoutAResult_data();
    void exitOrClosingEndsTheEventLoopWithoutAResult();

    void quitSignalEndsTheProgramAtAnyMoment_data();
    void quitSignalEndsTheProgramAtAnyMoment();
};

void EndingTest::resultMessageShowsScoreAndCodeUntilDismissed_data()
{
    QTest::addColumn<Dismissal>("dismissal");

    QTest::newRow("OK clicked") << Dismissal::OkButton;
    QTest::newRow("Escape pressed") << Dismissal::EscapeKey;
    QTest::newRow("box closed") << Dismissal::CloseBox;
}

void EndingTest::resultMessageShowsScoreAndCodeUntilDismissed()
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

void EndingTest::closingTheWindowWhileTheResultIsOpenIsRefused()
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

void EndingTest::exitOrClosingEndsTheEventLoopWithoutAResult_data()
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

void EndingTest::exitOrClosingEndsTheEventLoopWithoutAResult()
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

void EndingTest::quitSignalEndsTheProgramAtAnyMoment_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<Moment>("moment");

    QTest::newRow("SIGTERM on the title screen") << SIGTERM << Moment::TitleScreen;
    QTest::newRow("SIGINT while typing") << SIGINT << Moment::Typing;
    QTest::newRow("SIGTERM during the flash") << SIGTERM << Moment::Flash;
    QTest::newRow("SIGTERM while the result is open") << SIGTERM << Moment::Result;
}

void EndingTest::quitSignalEndsTheProgramAtAnyMoment()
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

QTEST_MAIN(EndingTest)
#include "ending_test.moc"
