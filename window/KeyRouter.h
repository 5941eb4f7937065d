#pragma once

#include "KeyLog.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QKeyEvent;
class QMenuBar;
class QWidget;

namespace tapspire {

class NativeKeyPresses;
class StrayKeyForwarder;
class X11Desktop;

// Key preview: while no menu is open and no modal box is up, every key that types a character
// in the window goes to the game, whichever of the window's widgets has the focus. Alt tapped
// alone leaves the menu bar alone; Alt with an access key and F10 still open the menu. Every
// press the window receives is told in the key log with what became of it, and so is a press the
// display server sent that Qt dropped before any window saw it. A window manager that
// leaves the keyboard with nobody as the menu closes has it handed back to the game.
class KeyRouter final : public QObject {
    Q_OBJECT

public:
    using KeyPress = std::function<void(std::uint16_t KeyAscii)>;
    // Whether a game is under way, to take typed keys.
    using Playing = std::function<bool()>;

    // `forwardStrayKeys`: whether keys queued for a closed menu are handed back to the game, as the
    // desktop decides (Desktop::forwardsStrayKeys()). `x11`: the desktop's X11 side, none off X11.
    KeyRouter(QWidget& window, QMenuBar& menuBar, bool forwardStrayKeys, X11Desktop* x11, KeyPress keyPress,
              Playing playing);
    ~KeyRouter() override;

    KeyRouter(const KeyRouter&) = delete;
    KeyRouter& operator=(const KeyRouter&) = delete;

    // The character code a key event types for the game: 8 for Backspace, 13 for Enter, the
    // character itself for a printable key; -1 for keys that type nothing. Alt still held from
    // the menu does not stop Enter, Backspace or space: none of them is an access key.
    static int keyAsciiFor(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isClosedMenu(const QObject* receiver) const;
    bool belongsToWindow(const QObject* receiver) const;
    bool isOwnPopup(const QObject* receiver) const;
    bool opensMenuByAccessKey(const QKeyEvent& key) const;
    void noteElsewhere(QObject* watched, const QKeyEvent& key);
    QString passedOn(const QKeyEvent& key) const;
    void keyboardWentNowhere();
    void watchNativePresses(X11Desktop* x11);

    QWidget& window_;
    QMenuBar& menuBar_;
    KeyPress keyPress_;
    Playing playing_;
    std::unique_ptr<StrayKeyForwarder> strayKeys_;
    // Only while the key log is on.
    std::unique_ptr<NativeKeyPresses> nativePresses_;
    KeyLog log_;
    // Since the game menu last closed.
    QElapsedTimer menuClosed_;
};

} // namespace tapspire
