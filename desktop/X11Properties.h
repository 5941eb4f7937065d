#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class QWidget;
struct xcb_connection_t;

namespace tapspire {

// The X11 names (atoms) and properties of the application's connection: what the window manager
// publishes about itself, and what the application writes on its windows and the root.
class X11Properties {
public:
    X11Properties(xcb_connection_t* connection, std::uint32_t root);

    X11Properties(const X11Properties&) = delete;
    X11Properties& operator=(const X11Properties&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    std::uint32_t root() const { return root_; }

    struct WindowManager {
        // What it calls itself (_NET_WM_NAME on its check window); empty when no EWMH window
        // manager runs.
        QString name;
        // The version it publishes on the same window, where it does (mutter's _MUTTER_VERSION).
        QString version;
        // Whether it tells the size of a window's frame before the window is mapped.
        bool answersFrameRequests = false;
    };
    // The window manager running now.
    WindowManager windowManager() const;
    // Whether a window manager runs and lists `atom` among what it supports.
    bool managerSupports(std::uint32_t atom) const;

    std::uint32_t atom(const char* name) const;
    // A property of 32-bit items, as read; empty when it is not set or not of `type`.
    std::vector<std::uint32_t> cardinals(std::uint32_t window, std::uint32_t property, std::uint32_t type) const;
    // Sends a client message about `window` to the window manager, by way of the root.
    void sendToManager(std::uint32_t window, std::uint32_t type, const std::uint32_t (&data)[5]) const;

    // Adds a state to a window that has not been shown yet, when the window manager knows it.
    void addInitialState(QWidget& window, const char* state) const;
    // Replaces the window type of a window that has not been shown yet.
    void setInitialType(QWidget& window, const char* type) const;
    // Sets or clears a state of a window that may be on screen: asked of the window manager, and
    // written directly where none runs to take the request.
    void setState(QWidget& window, const char* state, bool on) const;

    // Names the launch that started the program on a window not shown yet (_NET_STARTUP_ID).
    void setStartupId(QWidget& window, const QByteArray& id) const;
    // Sends a message of the startup-notification protocol to whoever watches launches.
    void sendStartupMessage(const QByteArray& message) const;

    // Asks the X server to report changes of the root window's properties to the application.
    void watchRootProperties() const;
    // Whether a native event tells that a window manager started, stopped or was replaced.
    bool isWindowManagerChange(const void* event) const;

    // Returns once the X server has carried out everything the application has sent it, such as
    // drawing the last frame.
    void waitForServer() const;

private:
    bool isManaged() const;
    void intern(const std::vector<const char*>& names) const;
    // Writes one atom as the value of an atom-list property (replacing it or appending to it).
    void changeAtomProperty(QWidget& window, const char* property, const char* value, std::uint8_t mode) const;
    void removeAtomFromProperty(QWidget& window, const char* property, const char* value) const;

    xcb_connection_t* connection_;
    std::uint32_t root_;
    // An atom keeps its number for as long as the server runs, so each is asked for once.
    mutable std::unordered_map<std::string, std::uint32_t> atoms_;
};

} // namespace tapspire
