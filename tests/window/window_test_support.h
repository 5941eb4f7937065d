#pragma once

#include "DesktopSession.h"
#include "FakeTicks.h"
#include "Form1.h"

#include <QAction>
#include <QLabel>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTest>
#include <QTimer>

namespace tapspire::windowtest {

// The offscreen platform warns each time a fixed-size window is shown; the warning is about the
// platform, not the game, and would bury the test log.
inline void dropOffscreenSizeHintWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text != QLatin1String("This plugin does not support propagateSizeHints()"))
            previous(type, context, text);
    });
}

// The window shown and active, over a tick counter that stands still unless the test moves it.
// Where it is placed is show_test.cpp's business.
struct PlayedForm {
    testing::FakeTicks ticks;
    DesktopSession desktop;
    Form1 form{ticks, desktop};

    PlayedForm()
    {
        form.show();
        form.activateWindow();
    }

    [[nodiscard]] bool waitUntilActive() { return QTest::qWaitForWindowActive(&form); }

    QLabel* label(const char* name) const { return form.findChild<QLabel*>(QString::fromLatin1(name)); }
    QAction* action(const char* name) const { return form.findChild<QAction*>(QString::fromLatin1(name)); }
    QTimer* timer1() const { return form.findChild<QTimer*>(QStringLiteral("Timer1")); }

    QString text(const char* labelName) const { return label(labelName)->text(); }

    void start() { action("mnuStart")->trigger(); }
    void type(const QString& keys) { QTest::keyClicks(&form, keys); }
    void pressReturn() { QTest::keyClick(&form, Qt::Key_Return); }

    // Types the shown prompt in lower case, as a player without Caps Lock would.
    void typeShownPrompt() { type(text("Label1").toLower()); }
};

// One key as a keyboard driver reports it: the key, the held modifiers and the text it makes.
struct KeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

inline KeyStroke typed(char c)
{
    const QChar ch = QChar::fromLatin1(c);
    const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
    const Qt::KeyboardModifiers modifiers = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    return {key, modifiers, QString(ch)};
}

inline QList<KeyStroke> typed(const char* text)
{
    QList<KeyStroke> strokes;
    for (const char* c = text; *c != '\0'; ++c)
        strokes.append(typed(*c));
    return strokes;
}

inline void press(QWidget* target, const KeyStroke& stroke)
{
    QTest::sendKeyEvent(QTest::Click, target, stroke.key, stroke.text, stroke.modifiers);
}

inline void press(QWidget* target, const QList<KeyStroke>& strokes)
{
    for (const KeyStroke& stroke : strokes)
        press(target, stroke);
}

} // namespace tapspire::windowtest

Q_DECLARE_METATYPE(tapspire::windowtest::KeyStroke)
