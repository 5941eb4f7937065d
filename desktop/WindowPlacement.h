#pragma once

class QPointF;
class QWidget;

namespace tapspire {

// Where top-level windows first appear. The player sees a window with its frame, so the frame,
// title bar included, is what gets centred. Where the compositor places windows it is left to it.
class WindowPlacement {
public:
    // Centres a window that is about to be shown on the available area of its screen.
    static void centreOnScreen(QWidget& window);

    // Centres a window that is about to be shown over an owner window on screen.
    static void centreOver(QWidget& window, const QWidget& owner);

    // Completes the placement of a window centred by one of the above, right after its show():
    // where the server is held for the map, it is released here, before anything can wait.
    static void shown(QWidget& window);

private:
    static void centreFrameAt(QWidget& window, const QPointF& centre);
};

} // namespace tapspire
