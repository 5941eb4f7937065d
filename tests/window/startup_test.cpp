// Qt's messages while the application object is being created, and what a start-up that fails
// says to the player.

#include "StartupExplanation.h"
#include "StartupGuard.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

namespace {

// Declared without a level, so info messages are enabled; the qCInfo in the hold test would
// otherwise never reach the handler.
Q_LOGGING_CATEGORY(lcProbe, "tapspire.probe")

// Set, the test program becomes a start-up that ends on this fatal message under the guard.
constexpr char childFatalVariable[] = "TAPSPIRE_STARTUP_TEST_FATAL";
// Shared by both sides of the child test: the child sends it, and the parent looks for it on a
// line of its own after the summary.
constexpr char childWarning[] = "a warning held before the fatal message";

// What Qt 6 says when no platform plugin can start: the warnings first, the fatal message last.
const QString xcbNoConnection = QStringLiteral("could not connect to display :4000");
// "Found" but not loaded: the plugin exists and could not start, unlike the "Could not find"
// messages, where it is missing.
const QString xcbNotLoaded =
    QStringLiteral("Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.");
const QString waylandNotFound = QStringLiteral("Could not find the Qt platform plugin \"wayland\" in \"\"");
const QString waylandNoConnection = QStringLiteral("Failed to create wl_display (No such file or directory)");
const QString waylandNotLoaded =
    QStringLiteral("Could not load the Qt platform plugin \"wayland\" in \"\" even though it was found.");
// The list names wayland-egl but not wayland. The summary must take this as the Wayland plugin
// missing, so matching the bare text "wayland" anywhere in the list is not enough.
const QString noPlatform = QStringLiteral(
    "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
    "application may fix this problem.\n\nAvailable platform plugins are: offscreen, wayland-egl, xcb.");
const QString noPlatformWithWayland = QStringLiteral(
    "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
    "application may fix this problem.\n\nAvailable platform plugins are: offscreen, wayland, xcb.");
const QString unknownNotFound = QStringLiteral("Could not find the Qt platform plugin \"nosuch\" in \"\"");
// Ends without any list of plugins, so a summary that reads the list must cope with its absence.
const QString noPluginAtAll = QStringLiteral(
    "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
    "application may fix this problem.\n\n");

// Compared member by member, so a message passed on with another type or category fails the test
// even if its text is right.
struct Received {
    QtMsgType type;
    QString category;
    QString text;

    bool operator==(const Received&) const = default;
};

// A message handler is a plain function with no place for state, so receive() and the tests share
// this one list.
QList<Received>& received()
{
    static QList<Received> messages;
    return messages;
}

// Stands in for the handler that was installed before the guard. The context's category may be
// null, which is recorded as an empty string.
void receive(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    received().append({type, QString::fromUtf8(context.category ? context.category : ""), text});
}

} // namespace

namespace QTest {
// QCOMPARE uses this to print a mismatch, for example "1 [default] plain warning" for a warning.
// The text must come from qstrdup, because the test library frees it with delete[].
template <>
char* toString(const Received& message)
{
    return qstrdup(qPrintable(QStringLiteral("%1 [%2] %3").arg(static_cast<int>(message.type)).arg(message.category, message.text)));
}
} // namespace QTest

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The recorder must be in place before a test creates
    // its guard, so that what the guard passes on ends up in received().
    void init()
    {
        received().clear();
        testHandler_ = qInstallMessageHandler(receive);
    }
    // Runs even when a test fails, so the test library gets its own handler back and no later
    // output lands in the list.
    void cleanup() { qInstallMessageHandler(testHandler_); }

    void messagesAreHeldUntilReleaseThenPassedOnUnchanged()
    {
        tapspire::StartupGuard guard;
        qWarning("plain warning");
        qCInfo(lcProbe, "categorised info");
        qCritical("critical");
        // Counted before the release and judged after it: 0 while held, then three messages in the
        // order they were sent, with types and categories kept.
        const qsizetype whileHeld = received().size();

        guard.release();

        QCOMPARE(whileHeld, 0);
        QCOMPARE(received(), (QList<Received>{{QtWarningMsg, QStringLiteral("default"), QStringLiteral("plain warning")},
                                              {QtInfoMsg, QStringLiteral("tapspire.probe"),
                                               QStringLiteral("categorised info")},
                                              {QtCriticalMsg, QStringLiteral("default"), QStringLiteral("critical")}}));
    }

    // Exactly one entry is expected: none would mean the guard still holds messages, two that it
    // both passed the message on and kept it.
    void messagesAfterReleaseGoStraightThrough()
    {
        tapspire::StartupGuard guard;
        guard.release();

        qWarning("after release");

        QCOMPARE(received().size(), 1);
        QCOMPARE(received().front().text, QStringLiteral("after release"));
    }

    // The inner scope ends the first guard without a release() call, so its destructor has to pass
    // the message on. The second guard then releases nothing, and a count of 2 would show the
    // message was sent again.
    void endingTheGuardReleasesHeldMessagesOnce()
    {
        {
            tapspire::StartupGuard guard;
            qWarning("held");
        }
        tapspire::StartupGuard later;
        later.release();

        QCOMPARE(received().size(), 1);
        QCOMPARE(received().front().text, QStringLiteral("held"));
    }

    // The first three columns are the values of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, with
    // an empty string for one that is not set. The words are matched as plain, case-sensitive
    // substrings, so "DISPLAY" is also found inside "WAYLAND_DISPLAY".
    void failedStartIsOneLineNamingTheCause_data()
    {
        QTest::addColumn<QString>("x11");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("qtSaid");
        QTest::addColumn<QStringList>("mustSay");
        QTest::addColumn<QStringList>("mustNotSay");

        // Kept in the order Qt sends them, with the fatal message last, as every row here does.
        const QStringList xcbFails{xcbNoConnection, xcbNotLoaded, noPlatform};
        QTest::newRow("no display at all")
            << QString() << QString() << QString() << xcbFails << QStringList{"DISPLAY", "WAYLAND_DISPLAY", "xvfb-run"}
            << QStringList{"qt6-wayland"};
        QTest::newRow("an X display no server answers")
            << QStringLiteral(":4000") << QString() << QString() << xcbFails << QStringList{"DISPLAY=:4000", "xvfb-run"}
            << QStringList{"qt6-wayland"};
        QTest::newRow("Wayland without its plugin and no X display")
            << QString() << QStringLiteral("wayland-1") << QString() << QStringList{waylandNotFound, noPlatform}
            << QStringList{"wayland-1", "qt6-wayland", "DISPLAY"} << QStringList{"xvfb-run"};
        // The warnings speak of xcb alone. That the Wayland plugin is missing shows only in the
        // list at the end of the fatal message.
        QTest::newRow("Wayland without its plugin, X tried instead with no X display")
            << QString() << QStringLiteral("wayland-1") << QString() << xcbFails
            << QStringList{"wayland-1", "qt6-wayland"} << QStringList{"xvfb-run"};
        QTest::newRow("Wayland without any platform plugin")
            << QString() << QStringLiteral("wayland-1") << QString() << QStringList{noPluginAtAll}
            << QStringList{"wayland-1", "qt6-wayland"} << QStringList{"xvfb-run"};
        // Differs from the row with X tried instead only in that the list has wayland, which must
        // turn the advice to install qt6-wayland off.
        QTest::newRow("Wayland with its plugin, X tried instead with no X display")
            << QString() << QStringLiteral("wayland-1") << QString()
            << QStringList{xcbNoConnection, xcbNotLoaded, noPlatformWithWayland}
            << QStringList{"WAYLAND_DISPLAY=wayland-1"} << QStringList{"qt6-wayland"};
        // Both displays are set and both fail. The X display that did not answer has to be named,
        // and installing the Wayland plugin must not be advised.
        QTest::newRow("Wayland without its plugin, then an X display no server answers")
            << QStringLiteral(":4000") << QStringLiteral("wayland-1") << QString()
            << QStringList{waylandNotFound, xcbNoConnection, xcbNotLoaded, noPlatform}
            << QStringList{"DISPLAY=:4000"} << QStringList{"qt6-wayland"};
        QTest::newRow("a Wayland display no compositor answers")
            << QString() << QStringLiteral("wayland-9") << QString()
            << QStringList{waylandNoConnection, waylandNotLoaded, noPlatformWithWayland}
            << QStringList{"WAYLAND_DISPLAY=wayland-9"} << QStringList{"qt6-wayland"};
        // DISPLAY is set here, yet the failure has nothing to do with it, so the summary may not
        // blame it. Both spellings are listed because the match is case-sensitive.
        QTest::newRow("any other fatal message")
            << QStringLiteral(":0") << QString() << QString()
            << QStringList{QStringLiteral("QWidget: Must construct a QApplication before a QWidget")}
            << QStringList{"could not start"} << QStringList{"display", "DISPLAY", "qt6-wayland"};
        // Ruling out "DISPLAY=" also rules out "WAYLAND_DISPLAY=", since the one contains the
        // other. The plugin names to choose from must be carried over from the fatal message.
        QTest::newRow("a platform Qt does not have")
            << QStringLiteral(":0") << QString() << QStringLiteral("nosuch") << QStringList{unknownNotFound, noPlatform}
            << QStringList{"QT_QPA_PLATFORM=nosuch", "offscreen, wayland-egl, xcb"}
            << QStringList{"DISPLAY=", "xvfb-run", "qt6-wayland"};
        // The variable is quoted whole, while the name at fault stands alone: "nosuch:arg=1;xcb"
        // has to yield "nosuch" without its arguments or the second platform.
        QTest::newRow("a platform Qt does not have, among others")
            << QString() << QString() << QStringLiteral("nosuch:arg=1;xcb") << QStringList{unknownNotFound, noPlatform}
            << QStringList{"QT_QPA_PLATFORM=nosuch:arg=1;xcb", "\"nosuch\""} << QStringList{"qt6-wayland"};
    }

    void failedStartIsOneLineNamingTheCause()
    {
        QFETCH(QString, x11);
        QFETCH(QString, wayland);
        QFETCH(QString, platform);
        QFETCH(QStringList, qtSaid);
        QFETCH(QStringList, mustSay);
        QFETCH(QStringList, mustNotSay);

        // The environment is passed in as values in the order x11, wayland, platform, so no row
        // needs a display server or changes this process's own variables.
        const QString line = tapspire::StartupExplanation::summary({x11, wayland, platform}, qtSaid);

        QVERIFY2(line.startsWith(QStringLiteral("tapspire-blitz: ")), qPrintable(line));
        // The fatal messages contain blank lines, so copying one whole into the summary would fail
        // here.
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        for (const QString& words : mustSay)
            QVERIFY2(line.contains(words), qPrintable(QStringLiteral("lacks \"%1\": %2").arg(words, line)));
        for (const QString& words : mustNotSay)
            QVERIFY2(!line.contains(words), qPrintable(QStringLiteral("says \"%1\": %2").arg(words, line)));
    }

    void fatalMessageExitsWith1AfterTheSummaryWithQtsOwnText_data()
    {
        QTest::addColumn<QString>("fatal");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("printed");

        // Qt's text without the sentence about reinstalling, which the guard is expected to leave
        // out; the blank line and the plugin list stay.
        const QString noPlatformWithoutAdvice = QStringLiteral(
            "This application failed to start because no Qt platform plugin could be initialized.\n\n"
            "Available platform plugins are: offscreen, wayland-egl, xcb.");
        QTest::newRow("no platform, no display")
            << noPlatform << QString() << QStringLiteral("WAYLAND_DISPLAY") << noPlatformWithoutAdvice;
        // Has no such sentence, so it must be printed unchanged. The display is never contacted,
        // as the child ends before it creates an application object.
        const QString other = QStringLiteral("QWidget: Must construct a QApplication before a QWidget");
        QTest::newRow("something else") << other << QStringLiteral(":0") << QStringLiteral("could not start") << other;
    }

    void fatalMessageExitsWith1AfterTheSummaryWithQtsOwnText()
    {
        QFETCH(QString, fatal);
        QFETCH(QString, display);
        QFETCH(QString, cause);
        QFETCH(QString, printed);

        // The child is this same test program. The variable, not an argument, makes main() fail on
        // purpose, and a real exit can only be observed from another process.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childFatalVariable), fatal);
        env.insert(QStringLiteral("DISPLAY"), display);
        // Both removals keep the surrounding session out of the result: a Wayland display would
        // change the cause named, and a message pattern would change how Qt prints its lines.
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));

        // An abort on the fatal message would count as a crash, so this tells a deliberate exit
        // with 1 from Qt's default ending.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        QCOMPARE(child.readAllStandardOutput(), QByteArray());
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        // The first newline divides the summary from Qt's text. Requiring a position above 0
        // rejects both output without a newline (-1) and an empty first line (0).
        const qsizetype endOfSummary = err.indexOf(QLatin1Char('\n'));
        QVERIFY2(endOfSummary > 0, qPrintable(err));
        const QString summary = err.left(endOfSummary);
        QVERIFY2(summary.startsWith(QStringLiteral("tapspire-blitz: ")) && summary.contains(cause), qPrintable(err));
        // The warnings held before the fatal message, then the fatal message, as Qt prints them.
        QCOMPARE(err.mid(endOfSummary + 1),
                 QString::fromLatin1(childWarning) + QLatin1Char('\n') + printed + QLatin1Char('\n'));
    }

private:
    // The handler init() replaced, kept for cleanup() to put back.
    QtMessageHandler testHandler_ = nullptr;
};

namespace {

// Runs in the child only. The warning is sent first so that the guard has something held when the
// fatal message arrives. Both texts go through "%s", so a percent sign in them is not read as a
// format.
[[noreturn]] void failUnderTheGuard(const QByteArray& fatal)
{
    tapspire::StartupGuard guard;
    qWarning("%s", childWarning);
    qFatal("%s", fatal.constData());
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to come before QApplication, because the child stands for a start-up that failed while
    // creating it. The variable is set only in the child's environment, so an ordinary run goes on
    // to the tests.
    if (const QByteArray fatal = qgetenv(childFatalVariable); !fatal.isEmpty())
        failUnderTheGuard(fatal);
    QApplication app(argc, argv);
    StartupTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "startup_test.moc"
