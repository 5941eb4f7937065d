// Qt's messages while the application object is being created.

#include "StartupGuard.h"

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>
#include <QTest>

namespace {

Q_LOGGING_CATEGORY(lcProbe, "tapspire.probe")

struct Received {
    QtMsgType type;
    QString category;
    QString text;

    bool operator==(const Received&) const = default;
};

QList<Received>& received()
{
    static QList<Received> messages;
    return messages;
}

void receive(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    received().append({type, QString::fromUtf8(context.category ? context.category : ""), text});
}

} // namespace

namespace QTest {
template <>
char* toString(const Received& message)
{
    return qstrdup(qPrintable(QStringLiteral("%1 [%2] %3").arg(static_cast<int>(message.type)).arg(message.category, message.text)));
}
} // namespace QTest

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        received().clear();
        testHandler_ = qInstallMessageHandler(receive);
    }
    void cleanup() { qInstallMessageHandler(testHandler_); }

    void messagesAreHeldUntilReleaseThenPassedOnUnchanged()
    {
        tapspire::StartupGuard guard;
        qWarning("plain warning");
        qCInfo(lcProbe, "categorised info");
        qCritical("critical");
        const qsizetype whileHeld = received().size();

        guard.release();

        QCOMPARE(whileHeld, 0);
        QCOMPARE(received(), (QList<Received>{{QtWarningMsg, QStringLiteral("default"), QStringLiteral("plain warning")},
                                              {QtInfoMsg, QStringLiteral("tapspire.probe"),
                                               QStringLiteral("categorised info")},
                                              {QtCriticalMsg, QStringLiteral("default"), QStringLiteral("critical")}}));
    }

    void messagesAfterReleaseGoStraightThrough()
    {
        tapspire::StartupGuard guard;
        guard.release();

        qWarning("after release");

        QCOMPARE(received().size(), 1);
        QCOMPARE(received().front().text, QStringLiteral("after release"));
    }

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

private:
    QtMessageHandler testHandler_ = nullptr;
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
