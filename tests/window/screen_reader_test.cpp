// What a screen reader is told while a game is played, heard in-process: accessibility is switched
// on for the offscreen platform and every event Qt would pass to a reader is taken here instead.
// A reader speaks an object that takes the keyboard focus and a notification that shows up; so
// does this listener. A message that comes up is announced with the texts it holds, read from the
// top.

#include "window_test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using tapspire::windowtest::PlayedForm;

namespace {

// What the listener heard, one entry per utterance.
QStringList heard;

QString spoken(QAccessibleInterface& object)
{
    const QString name = object.text(QAccessible::Name);
    switch (object.role()) {
    case QAccessible::PushButton:
        return name + QStringLiteral(" push button");
    case QAccessible::Notification:
        return QStringLiteral("notification ") + name;
    default:
        return name;
    }
}

void listen(QAccessibleEvent* event)
{
    QAccessibleInterface* object = event->accessibleInterface();
    if (object == nullptr)
        return;
    if (event->type() == QAccessible::Focus) {
        // A reader takes a focus only from an object that reports itself focused and focusable.
        const QAccessible::State state = object->state();
        heard << (state.focused && state.focusable ? spoken(*object)
                                                   : QStringLiteral("(unfocused) ") + spoken(*object));
    } else if (event->type() == QAccessible::ObjectShow && object->role() == QAccessible::Notification) {
        heard << spoken(*object);
    }
}

// The shown texts inside `root`, as a reader announcing a message reads them: from the top, then
// from the left, and where two share a place in the order of the tree.
QStringList textsFromTheTop(QAccessibleInterface& root)
{
    struct Found {
        QRect rect;
        QString name;
    };
    std::vector<Found> found;
    std::function<void(QAccessibleInterface&)> walk = [&](QAccessibleInterface& node) {
        for (int i = 0; i < node.childCount(); ++i) {
            QAccessibleInterface* child = node.child(i);
            if (child == nullptr || child->state().invisible)
                continue;
            if (child->role() == QAccessible::StaticText)
                found.push_back({child->rect(), child->text(QAccessible::Name)});
            walk(*child);
        }
    };
    walk(root);
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.rect.y() != b.rect.y() ? a.rect.y() < b.rect.y() : a.rect.x() < b.rect.x();
    });
    QStringList texts;
    for (const Found& text : found)
        texts << text.name;
    return texts;
}

enum class Scene { Idle, Playing, PlayingOnApple, LastPrompt };
enum class Move { Start, Return, TwoReturns, TypeAndTakeBack, TypeShownPromptAndReturn };

}

Q_DECLARE_METATYPE(Scene)
Q_DECLARE_METATYPE(Move)

class ScreenReaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void eachMoveIsHeardOnce_data();
    void eachMoveIsHeardOnce();
    void lastEntryIsHeardAheadOfTheResultMessage_data();
    void lastEntryIsHeardAheadOfTheResultMessage();

    void windowPresentsItselfAsAWindow();
    void menuItemsCarryEnglishDescriptions_data();
    void menuItemsCarryEnglishDescriptions();
    void aWindowKeepsItsDescriptionsWhenAnotherGoes();

private:
    static void reach(PlayedForm& played, Scene scene);
};

void ScreenReaderTest::initTestCase()
{
    tapspire::windowtest::dropOffscreenSizeHintWarnings();
    QAccessible::installUpdateHandler(listen);
    // Qt passes nothing on until a reader has asked for it, which the platform records.
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform != nullptr);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

// Points are floor((5000 - elapsed ms) / 10) per character: 1234 ms leave 376 per character of
// APPLE, and an answer at once earns 500 per character, 14 characters in the last prompt.
void ScreenReaderTest::reach(PlayedForm& played, Scene scene)
{
    if (scene == Scene::Idle)
        return;
    played.start();
    if (scene == Scene::PlayingOnApple) {
        played.ticks.advance(1234);
        played.type(QStringLiteral("apple"));
    } else if (scene == Scene::LastPrompt) {
        const auto prompts = played.form.gameState().wordList().size();
        for (std::size_t i = 0; i + 1 < prompts; ++i) {
            played.typeShownPrompt();
            played.pressReturn();
        }
    }
}

void ScreenReaderTest::eachMoveIsHeardOnce_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<Move>("move");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("start") << Scene::Idle << Move::Start << QStringList{"APPLE"};
    QTest::newRow("restart during a game") << Scene::PlayingOnApple << Move::Start << QStringList{"APPLE"};
    QTest::newRow("a hit") << Scene::PlayingOnApple << Move::Return << QStringList{"Get 1880Pts. ORANGE"};
    QTest::newRow("two misses in a row")
        << Scene::Playing << Move::TwoReturns << QStringList{"Miss! ORANGE", "Miss! BLUEBERRY"};
    QTest::newRow("typing is not announced") << Scene::Playing << Move::TypeAndTakeBack << QStringList{};
    QTest::newRow("keys on the idle screen") << Scene::Idle << Move::TwoReturns << QStringList{};
}

void ScreenReaderTest::eachMoveIsHeardOnce()
{
    QFETCH(Scene, scene);
    QFETCH(Move, move);
    QFETCH(QStringList, expected);
    PlayedForm played;
    QVERIFY(played.waitUntilActive());
    reach(played, scene);
    heard.clear();

    switch (move) {
    case Move::Start:
        played.start();
        break;
    case Move::Return:
        played.pressReturn();
        break;
    case Move::TwoReturns:
        played.pressReturn();
        played.pressReturn();
        break;
    case Move::TypeAndTakeBack:
        played.type(QStringLiteral("ap le"));
        QTest::keyClick(&played.form, Qt::Key_Backspace);
        break;
    case Move::TypeShownPromptAndReturn:
        played.typeShownPrompt();
        played.pressReturn();
        break;
    }

    QCOMPARE(heard, expected);
}

void ScreenReaderTest::lastEntryIsHeardAheadOfTheResultMessage_data()
{
    QTest::addColumn<Move>("move");
    QTest::addColumn<QString>("feedback");

    QTest::newRow("a hit") << Move::TypeShownPromptAndReturn << QStringLiteral("Get 7000Pts.");
    QTest::newRow("a miss") << Move::Return << QStringLiteral("Miss!");
}

void ScreenReaderTest::lastEntryIsHeardAheadOfTheResultMessage()
{
    QFETCH(Move, move);
    QFETCH(QString, feedback);
    PlayedForm played;
    QVERIFY(played.waitUntilActive());
    reach(played, Scene::LastPrompt);
    if (move == Move::TypeShownPromptAndReturn)
        played.typeShownPrompt();
    heard.clear();

    // Heard from inside the result message's own loop once its button holds the focus; the
    // message is then closed, so a failure here cannot leave the test waiting on it.
    QStringList heardWhileOpen;
    QStringList announced;
    QString shownText;
    bool opened = false;
    std::function<void(int)> whenOpen = [&](int triesLeft) {
        QTimer::singleShot(10, qApp, [&, triesLeft] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const bool ready = box != nullptr && box->isVisible() && box->button(QMessageBox::Ok)->hasFocus();
            if (!ready && triesLeft > 0) {
                whenOpen(triesLeft - 1);
                return;
            }
            opened = ready;
            heardWhileOpen = heard;
            if (box != nullptr) {
                if (QAccessibleInterface* message = QAccessible::queryAccessibleInterface(box)) {
                    announced = textsFromTheTop(*message);
                    shownText = box->text();
                }
                box->done(QMessageBox::Ok);
            }
        });
    };
    whenOpen(500);
    played.pressReturn();

    QVERIFY2(opened, "the result message never held the focus");
    // The feedback is part of the message, ahead of its text; nothing else comes between the
    // last Enter and the message.
    QCOMPARE(heardWhileOpen, QStringList{"OK push button"});
    QVERIFY(shownText.startsWith(QStringLiteral("Finish! Your Score=")));
    QCOMPARE(announced, (QStringList{QStringLiteral("Last entry: ") + feedback, shownText}));
}

void ScreenReaderTest::windowPresentsItselfAsAWindow()
{
    PlayedForm played;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&played.form);
    QVERIFY(window != nullptr);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Tapspire Blitz"));
}

void ScreenReaderTest::menuItemsCarryEnglishDescriptions_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // The access key's "&" is not spoken.
    QTest::newRow("game menu") << "mnuGame" << "ｹﾞｰﾑ(G)" << "Game";
    QTest::newRow("start") << "mnuStart" << "ｽﾀｰﾄ(S)" << "Start";
    QTest::newRow("exit") << "mnuExit" << "終了(X)" << "Exit";
}

void ScreenReaderTest::menuItemsCarryEnglishDescriptions()
{
    QFETCH(QString, item);
    QFETCH(QString, name);
    QFETCH(QString, description);
    PlayedForm played;
    QAction* action = item == QLatin1String("mnuGame")
                          ? played.form.findChild<QMenu*>(QStringLiteral("mnuGame"))->menuAction()
                          : played.action(item.toLatin1().constData());
    QVERIFY(action != nullptr);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(action);

    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::MenuItem);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void ScreenReaderTest::aWindowKeepsItsDescriptionsWhenAnotherGoes()
{
    auto first = std::make_unique<PlayedForm>();
    PlayedForm second;
    first.reset();

    // Asked for the first time only now, so nothing cached from before can answer.
    QAccessibleInterface* start = QAccessible::queryAccessibleInterface(second.action("mnuStart"));
    QVERIFY(start != nullptr);
    QCOMPARE(start->text(QAccessible::Description), QStringLiteral("Start"));
}

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
