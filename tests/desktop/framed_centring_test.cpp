// The check of a window centred by its gravity, once its frame is drawn: what it asks of the
// window manager as the frame shows up, moves or stays, read from a fake display.

#include "FakeFramedWindows.h"
#include "FramedCentring.h"

#include <QList>
#include <QTest>

#include <chrono>
#include <optional>

using tapspire::FramedCentring;
using tapspire::testing::FakeFramedWindows;
using namespace std::chrono_literals;

namespace {

// Where the frame is, as read after one event about the window's placement.
struct Look {
    std::chrono::milliseconds at; // since the window was about to be shown
    std::optional<QPointF> frame; // nothing: not framed yet
};

constexpr QPointF kCentre{960, 540};
// A frame placed by the window's inside sits half a title bar, 18 px or more, high.
constexpr QPointF kHalfTitleBarHigh{960, 522};

} // namespace

Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(QList<Look>)

class FramedCentringTest : public QObject {
    Q_OBJECT

private slots:
    void asksOnlyForAFrameItFindsOffCentre_data();
    void asksOnlyForAFrameItFindsOffCentre();
};

void FramedCentringTest::asksOnlyForAFrameItFindsOffCentre_data()
{
    QTest::addColumn<QList<Look>>("looks");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("stillChecking");

    QTest::newRow("framed centred: nothing asked, the check ends")
        << QList<Look>{{20ms, kCentre}} << 0 << false;
    QTest::newRow("framed within whole-pixel rounding: nothing asked")
        << QList<Look>{{20ms, kCentre + QPointF(1.5, -1.5)}} << 0 << false;
    QTest::newRow("framed 3 px off: the centre asked for")
        << QList<Look>{{20ms, kCentre + QPointF(0, 3)}} << 1 << true;
    QTest::newRow("framed half a title bar high, then moved to the centre: asked once")
        << QList<Look>{{20ms, kHalfTitleBarHigh}, {40ms, kHalfTitleBarHigh}, {60ms, kCentre}} << 1 << false;
    QTest::newRow("not framed yet: nothing asked, still waiting")
        << QList<Look>{{5ms, std::nullopt}, {20ms, std::nullopt}} << 0 << true;
    QTest::newRow("asked, no answer, then the player drags it far: nothing more asked")
        << QList<Look>{{20ms, kHalfTitleBarHigh}, {50ms, kHalfTitleBarHigh}, {300ms, kHalfTitleBarHigh},
                       {600ms, kCentre + QPointF(250, -120)}, {650ms, kCentre + QPointF(400, -90)},
                       {700ms, kCentre + QPointF(420, -80)}}
        << 1 << false;
    QTest::newRow("asked, and the manager keeps it elsewhere off centre: not asked again")
        << QList<Look>{{20ms, kHalfTitleBarHigh}, {40ms, kCentre + QPointF(0, 10)}, {60ms, kCentre + QPointF(0, 12)},
                       {80ms, kHalfTitleBarHigh}}
        << 1 << false;
    QTest::newRow("first framed after the deadline, off centre: nothing asked")
        << QList<Look>{{400ms, std::nullopt}, {1000ms, kHalfTitleBarHigh}} << 0 << false;
    QTest::newRow("asked, no answer by the deadline: the check ends")
        << QList<Look>{{20ms, kHalfTitleBarHigh}, {999ms, kHalfTitleBarHigh}, {1000ms, kHalfTitleBarHigh},
                       {1100ms, kCentre + QPointF(300, 0)}}
        << 1 << false;
}

void FramedCentringTest::asksOnlyForAFrameItFindsOffCentre()
{
    QFETCH(QList<Look>, looks);
    QFETCH(int, requests);
    QFETCH(bool, stillChecking);

    FakeFramedWindows display;
    const auto start = FramedCentring::Clock::time_point{} + 1h;
    FramedCentring check(display, 0x1200007, kCentre, start);
    bool checking = true;
    for (const Look& look : looks) {
        display.frame = look.frame;
        // The native event filter stops calling once the check has ended; calls after that
        // must still change nothing.
        checking = check.check(start + look.at) && checking;
    }
    QCOMPARE(display.requests.size(), requests);
    for (const QPointF& asked : std::as_const(display.requests))
        QCOMPARE(asked, kCentre);
    QCOMPARE(checking, stillChecking);
    QCOMPARE(check.ended(), !stillChecking);
}

QTEST_GUILESS_MAIN(FramedCentringTest)
#include "framed_centring_test.moc"
