#pragma once

#include <QMargins>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;
struct xcb_connection_t;

namespace tapspire {

// The few things the window asks of an X11 window manager directly, over Qt's own connection.
class X11Desktop {
public:
    // The desktop the application runs on, or nothing when it is not an X11 one.
    static std::optional<X11Desktop> current();

    // What the running window manager calls itself (_NET_WM_NAME on its check window); empty
    // when no EWMH window manager runs.
    QString windowManagerName() const;

    // The frame the window manager puts around `window` (left, top, right, bottom). A window not
    // yet shown has none: the manager is asked for the size it will give it, and the answer is
    // awaited up to `wait`. Nothing when there is no manager or it does not answer.
    std::optional<QMargins> frameExtents(QWidget& window, std::chrono::milliseconds wait) const;

    // Adds a state to a window that has not been shown yet, when the window manager knows it.
    void addInitialState(QWidget& window, const char* state) const;

    // Returns once the X server has carried out everything the application has sent it, such as
    // drawing the last frame.
    void waitForServer() const;

    // Replaces the window type of a window that has not been shown yet.
    void setInitialType(QWidget& window, const char* type) const;

private:
    X11Desktop(xcb_connection_t* connection, std::uint32_t root);

    std::uint32_t atom(const char* name) const;
    std::vector<std::uint32_t> cardinals(std::uint32_t window, std::uint32_t property, std::uint32_t type) const;
    bool managerSupports(std::uint32_t atom) const;
    // Writes one atom as the value of an atom-list property (replacing it or appending to it).
    void changeAtomProperty(QWidget& window, const char* property, const char* value, std::uint8_t mode) const;

    xcb_connection_t* connection_;
    std::uint32_t root_;
};

} // namespace tapspire
