#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>

#include <deque>

class QWidget;

namespace tapspire {

// On X11 an open menu grabs the keyboard, so the server sends every key pressed before the grab
// ends to the menu's own window. Qt destroys that window as soon as the menu closes and drops
// the keys still queued for it: typing straight on after Escape or a menu pick lost letters.
// This hands such keys to the game window, where the key router takes them as typing.
class StrayKeyForwarder final : public QAbstractNativeEventFilter {
public:
    // Installs itself for the application's native events; uninstalls when destroyed.
    explicit StrayKeyForwarder(QWidget& window);

    StrayKeyForwarder(const StrayKeyForwarder&) = delete;
    StrayKeyForwarder& operator=(const StrayKeyForwarder&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Whether the key press the server stamped with this time was handed to the game here.
    bool handedBack(quint64 timestamp) const;

    // Gives the keyboard to the game window if the server has it with no window at all (a
    // window manager that has not decided where it goes next); answers whether it did. Qt's own
    // request would carry the time of the last event it saw, and the server drops a request
    // older than the last change of focus.
    bool takeKeyboardFromNobody() const;

private:
    QWidget& window_;
    // The server times of the latest presses handed on, for the key log.
    std::deque<quint64> handedBack_;
};

} // namespace tapspire
