// Key preview: typed characters reach the game whatever has the focus, and the menu bar never
// keeps the keyboard after a lone Alt or after leaving the menu.

#include "window_test_support.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

using tapspire::windowtest::PlayedForm;

namespace {

// What a player does to the menu bar before typing on.
enum class Brush { LoneAlt, MenuOpenedAndEscaped, F10AndEscape };

} // namespace

Q_DECLARE_METATYPE(Brush)

class KeyRoutingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tapspire::windowtest::dropOffscreenSizeHintWarnings(); }

    void typingAfterTouchingTheMenuBarStillReachesTheGame_data()
    {
        QTest::addColumn<Brush>("brush");

        QTest::newRow("Alt tapped alone") << Brush::LoneAlt;
        QTest::newRow("Alt+G, then Escape") << Brush::MenuOpenedAndEscaped;
        QTest::newRow("F10, then Escape") << Brush::F10AndEscape;
    }

    void typingAfterTouchingTheMenuBarStillReachesTheGame()
    {
        QFETCH(Brush, brush);
        PlayedForm played;
        QVERIFY(played.waitUntilActive());
        played.start();
        auto* menuBar = played.form.findChild<QMenuBar*>();
        auto* mnuGame = played.form.findChild<QMenu*>(QStringLiteral("mnuGame"));

        switch (brush) {
        case Brush::LoneAlt:
            QTest::keyClick(&played.form, Qt::Key_Alt, Qt::AltModifier);
            break;
        case Brush::MenuOpenedAndEscaped:
        case Brush::F10AndEscape:
            if (brush == Brush::F10AndEscape)
                QTest::keyClick(&played.form, Qt::Key_F10);
            else
                QTest::keyClick(&played.form, Qt::Key_G, Qt::AltModifier);
            QTRY_VERIFY(mnuGame->isVisible());
            QTest::keyClick(mnuGame, Qt::Key_Escape);
            QTRY_VERIFY(!mnuGame->isVisible());
            break;
        }
        // Letters the menu bar would take as access keys, Space and Enter it would press with.
        QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &played.form;
        QTest::keyClicks(focus, QStringLiteral("ag g"));

        QCOMPARE(played.text("Label2"), QStringLiteral("AG G"));
        QVERIFY(!mnuGame->isVisible());
        QCOMPARE(menuBar->activeAction(), nullptr);
        QVERIFY(!menuBar->hasFocus());
        QCOMPARE(played.text("Label1"), QStringLiteral("APPLE"));
    }

    void f10OpensTheGameMenuAndTypesNothing()
    {
        PlayedForm played;
        QVERIFY(played.waitUntilActive());
        played.start();
        played.type(QStringLiteral("ap"));
        auto* mnuGame = played.form.findChild<QMenu*>(QStringLiteral("mnuGame"));

        QTest::keyClick(&played.form, Qt::Key_F10);

        QTRY_VERIFY(mnuGame->isVisible());
        QCOMPARE(played.text("Label2"), QStringLiteral("AP"));
        QTest::keyClick(mnuGame, Qt::Key_S);
        QTRY_VERIFY(!mnuGame->isVisible());
        QCOMPARE(played.text("Label1"), QStringLiteral("APPLE"));
        QCOMPARE(played.text("Label2"), QString());
    }

    // Keys typed right behind a menu pick can reach the menu after it has closed; X there
    // would quit the program.
    void keysQueuedForTheClosedMenuAreTyping()
    {
        PlayedForm played;
        played.start();
        auto* mnuGame = played.form.findChild<QMenu*>(QStringLiteral("mnuGame"));
        QVERIFY(!mnuGame->isVisible());

        QTest::keyClicks(mnuGame, QStringLiteral("xs"));
        QTest::keyClick(mnuGame, Qt::Key_X, Qt::AltModifier);

        QVERIFY(played.form.isVisible());
        QCOMPARE(played.text("Label2"), QStringLiteral("XS"));
    }

    void keysForAnotherWindowAreLeftAlone()
    {
        PlayedForm played;
        played.start();
        QWidget other;
        other.show();

        QTest::keyClicks(&other, QStringLiteral("ab"));

        QCOMPARE(played.text("Label2"), QString());
    }
};

QTEST_MAIN(KeyRoutingTest)
#include "key_routing_test.moc"
