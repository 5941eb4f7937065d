#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <functional>

struct xcb_connection_t;

namespace tapspire {

// Every key press the X server sends the program, checked off as Qt hands it to one of the
// program's windows. Qt drops a press without a trace where the window it is for is blocked by a
// modal window, or is gone, before any event filter sees it; such a press is reported once the
// program has had time to deliver it. Only for a key log that is on: it costs a look at each X
// event and a round trip to the server per press reported.
class NativeKeyPresses final : public QAbstractNativeEventFilter {
public:
    // What the program knew, as the press came, of why Qt might not deliver it.
    enum class Why {
        Unknown,
        // Addressed to a window the program no longer has.
        WindowGone,
        // Its window was blocked by a modal window.
        BehindModal,
    };

    struct Press {
        // The server's time of it, in milliseconds.
        std::uint32_t time = 0;
        std::uint8_t keycode = 0;
        Qt::KeyboardModifiers modifiers;
        // Qt's key for it (Qt::Key), or 0 where it has none here; then the keysym tells it.
        int key = 0;
        std::uint32_t keysym = 0;
        Why why = Why::Unknown;
    };
    using Dropped = std::function<void(const Press&)>;

    // Installs itself for the application's native events; uninstalls when destroyed. The
    // presses are those of the X server on `connection` (X11Properties::connection()), which is
    // asked for the keymap when a press is reported; none leaves them unnamed.
    NativeKeyPresses(xcb_connection_t* connection, Dropped dropped);
    ~NativeKeyPresses() override;

    NativeKeyPresses(const NativeKeyPresses&) = delete;
    NativeKeyPresses& operator=(const NativeKeyPresses&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // A press Qt handed to a window: a key event's timestamp and native scan code.
    void delivered(quint64 time, quint32 keycode);

    // Qt's key for an X keysym (letters as capitals, as Qt names them); 0 for one it is not told.
    static int keyForKeysym(std::uint32_t keysym);
    // Qt's modifiers for the state an X key event carries.
    static Qt::KeyboardModifiers modifiersForState(std::uint16_t state);

private:
    struct Pending {
        Press press;
        qint64 seenAtMs;
    };

    void reportUndelivered();
    std::uint32_t keysymFor(std::uint8_t keycode) const;

    xcb_connection_t* connection_;
    Dropped dropped_;
    std::deque<Pending> pending_;
    QElapsedTimer clock_;
    QTimer check_;
};

} // namespace tapspire
