#pragma once

#include <QString>

#include <bitset>
#include <cstddef>
#include <optional>

namespace tapspire {

class X11Desktop;

// Everything the program does differently from one desktop to another is decided here. Each
// difference is a named quirk with the reason it was needed, so a fault seen on one desktop is
// mended in this one place. Every decision is logged under "tapspire.desktop" (DesktopLog.h).
// A Desktop is a value describing the desktop at one moment; DesktopSession makes them.
class Desktop {
public:
    enum class Quirk {
        MutterFramesOnlyX11Windows,
        NoWaylandPlatformPlugin,
        CompositorPlacesWindows,
        OpenboxBoxesEveryDialog,
        NoFrameSizeBeforeTheMap,
        MutterAnswersFrameRequestsWithZeros,
        SkipTaskbarAlsoSkipsAltTab,
        WaylandHasNoBell,
        KdeLeavesTheXBellSilent,
        KeysQueuedForClosedMenus,
        TextInputLeavesForClosedSurfaces,
    };
    static constexpr std::size_t kQuirkCount = static_cast<std::size_t>(Quirk::TextInputLeavesForClosedSurfaces) + 1;

    // The quirks logged already, so that each is logged once in a run (DesktopSession keeps them).
    using Noted = std::bitset<kQuirkCount>;

    enum class Placement {
        // The compositor places every window; the program cannot.
        ByCompositor,
        // The frame's size is asked of the window manager before the map, and the window placed so
        // that the frame around it is centred; with no window manager there is no frame.
        MeasuredFrame,
        // The window manager centres the frame on the centre asked for the window (the ICCCM's
        // CenterGravity).
        CentreGravity,
    };

    enum class Bell {
        // The platform's own bell: the X bell, which the desktop plays as it is set up to.
        Platform,
        // The sound theme's "bell" event through the desktop's sound server.
        SoundTheme,
    };

    // What the decisions are taken from.
    struct Seen {
        QString platform;      // Qt's platform: "xcb", "wayland", "offscreen"...
        QString windowManager; // the X11 manager's _NET_WM_NAME; empty with none, or off X11
        QString windowManagerVersion; // as the manager publishes it (mutter: _MUTTER_VERSION)
        QString session;       // XDG_CURRENT_DESKTOP
        bool answersFrameRequests = false; // the X11 manager lists _NET_REQUEST_FRAME_EXTENTS
    };

    // What the platform choice reads from the environment, before Qt is started.
    struct Launch {
        bool platformAsked = false; // QT_QPA_PLATFORM is set
        bool wayland = false;       // WAYLAND_DISPLAY
        bool x11 = false;           // DISPLAY
        QString session;            // XDG_CURRENT_DESKTOP
        bool waylandPluginInstalled = true;
    };

    // The quirk that sends the game to X11 through Xwayland, or none to leave Qt its own choice.
    static std::optional<Quirk> xwaylandReason(const Launch& launch);

    // Picks Qt's platform before the application object exists, where the player has not chosen
    // one. It writes the environment, so call it first thing in main(), before any other thread
    // starts.
    static void choosePlatform();

    // Decisions on `seen`. `x11` is the X11 side the decisions are carried out on; each quirk is
    // logged the first time it decides something, as `noted` records (none: nothing is logged).
    explicit Desktop(Seen seen, X11Desktop* x11 = nullptr, Noted* noted = nullptr);

    static const char* name(Quirk quirk);

    // The X11 side of the desktop, for the classes that carry the decisions out; none off X11.
    X11Desktop* x11() const { return x11_; }

    bool has(Quirk quirk) const;

    Placement placement() const;
    // The window type that leaves only a close box on the frame, or nullptr to keep Qt's own.
    const char* closeBoxOnlyWindowType() const;
    bool keepsOffTheTaskbar() const;
    Bell bell() const;
    bool forwardsStrayKeys() const;
    // Whether a window centred by its gravity is checked once it is framed, and its centre asked
    // for again if the frame landed off it.
    bool centresAgainOnceFramed() const;
    // Rules for Qt's own logging categories (QLoggingCategory::setFilterRules) that keep warnings
    // about nothing a player can act on off the terminal; empty for none. Rules a player sets in
    // QT_LOGGING_RULES are applied after these and win.
    QString qtLoggingRules() const;

private:
    void note(Quirk quirk) const;

    Seen seen_;
    X11Desktop* x11_;
    Noted* noted_;
};

} // namespace tapspire
