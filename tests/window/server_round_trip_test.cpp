// The round trip the feedback flash waits on, against a real X server: it returns only once the
// server has carried out everything the program sent before it.

#include "DesktopSession.h"
#include "ServerRoundTrip.h"

#include <QApplication>
#include <QGuiApplication>
#include <QObject>
#include <QTest>
#include <QWidget>

#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

// Whether a thread of this process is asleep, waiting for something, as the kernel says.
bool asleep(long thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && line.size() > nameEnd + 2 && line[nameEnd + 2] == 'S';
}

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

} // namespace

class ServerRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void returnsOnlyOnceTheServerHasCarriedOutWhatWasSentBefore();
};

void ServerRoundTripTest::returnsOnlyOnceTheServerHasCarriedOutWhatWasSentBefore()
{
    using namespace std::chrono_literals;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY2(x11 != nullptr && x11->connection() != nullptr, "needs an X server (QT_QPA_PLATFORM=xcb)");
    xcb_connection_t* program = x11->connection();
    QWidget window;
    window.resize(100, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto id = static_cast<xcb_window_t>(window.winId());

    // Another client holds the server, so what the program sends meanwhile waits there.
    const Connection holder(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    QVERIFY(xcb_connection_has_error(holder.get()) == 0);
    const char markName[] = "TAPSPIRE_ROUND_TRIP_MARK";
    const auto markCookie =
        xcb_intern_atom(holder.get(), 0, static_cast<std::uint16_t>(std::strlen(markName)), markName);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> mark(
        xcb_intern_atom_reply(holder.get(), markCookie, nullptr), &std::free);
    QVERIFY(mark);
    xcb_grab_server(holder.get());
    std::free(xcb_get_input_focus_reply(holder.get(), xcb_get_input_focus(holder.get()), nullptr));

    // A request of the program's that the server has not carried out yet, as a frame it drew.
    const char markValue[] = "drawn";
    xcb_change_property(program, XCB_PROP_MODE_REPLACE, id, mark->atom, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(std::strlen(markValue)), markValue);

    const long mainThread = syscall(SYS_gettid);
    std::atomic<bool> returned{false};
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        // Lets the server go once the round trip is seen waiting, or at once if it returned.
        int asleepPolls = 0;
        while (!returned && asleepPolls < 5) {
            asleepPolls = asleep(mainThread) ? asleepPolls + 1 : 0;
            std::this_thread::sleep_for(2ms);
        }
        released = true;
        xcb_ungrab_server(holder.get());
        xcb_flush(holder.get());
    });
    tapspire::DesktopSession desktop;
    tapspire::ServerRoundTrip(desktop.x11()).waitUntilDrawn();
    const bool releasedBeforeItReturned = released;
    returned = true;
    releaser.join();

    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> seen(
        xcb_get_property_reply(holder.get(), xcb_get_property(holder.get(), 0, id, mark->atom, XCB_ATOM_STRING, 0, 16),
                               nullptr),
        &std::free);
    QVERIFY2(releasedBeforeItReturned, "the round trip returned while the server was held, before it could draw");
    QVERIFY(seen);
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(seen.get())),
                           xcb_get_property_value_length(seen.get()));
    QCOMPARE(value, QByteArray(markValue));
}

QTEST_MAIN(ServerRoundTripTest)
#include "server_round_trip_test.moc"
