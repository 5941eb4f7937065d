#pragma once

class QPointF;
class QWidget;

namespace tapspire {

class DesktopSession;

// Where top-level windows first appear. The player sees a window with its frame, so the frame,
// title bar included, is what gets centred. Where the compositor places windows it is left to it.
class WindowPlacement {
public:
    explicit WindowPlacement(DesktopSession& desktop);

    // Centres a window that is about to be shown on the available area of its screen.
    void centreOnScreen(QWidget& window) const;

    // Centres a window that is about to be shown over an owner window on screen.
    void centreOver(QWidget& window, const QWidget& owner) const;

    // Completes the placement of a window centred by one of the above, right after its show():
    // where the server is held for the map, it is released here, before anything can wait.
    void shown(QWidget& window) const;

private:
    void centreFrameAt(QWidget& window, const QPointF& centre) const;

    DesktopSession& desktop_;
};

} // namespace tapspire
