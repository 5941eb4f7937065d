#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QKeyEvent;
class QMenuBar;
class QWidget;

namespace tapspire {

class StrayKeyForwarder;

// Key preview: while no menu is open and no modal box is up, every key that types a character
// in the window goes to the game, whichever of the window's widgets has the focus. Alt tapped
// alone leaves the menu bar alone; Alt with an access key and F10 still open the menu.
class KeyRouter final : public QObject {
    Q_OBJECT

public:
    using KeyPress = std::function<void(std::uint16_t KeyAscii)>;

    KeyRouter(QWidget& window, QMenuBar& menuBar, KeyPress keyPress);
    ~KeyRouter() override;

    KeyRouter(const KeyRouter&) = delete;
    KeyRouter& operator=(const KeyRouter&) = delete;

    // The character code a key event types for the game: 8 for Backspace, 13 for Enter, the
    // character itself for a printable key; -1 for keys that type nothing.
    static int keyAsciiFor(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isClosedMenu(const QObject* receiver) const;
    bool belongsToWindow(const QObject* receiver) const;

    QWidget& window_;
    QMenuBar& menuBar_;
    KeyPress keyPress_;
    std::unique_ptr<StrayKeyForwarder> strayKeys_;
};

} // namespace tapspire
