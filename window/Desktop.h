#pragma once

#include <QLoggingCategory>
#include <QString>

namespace tapspire {

Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

// Everything the program does differently from one desktop to another is decided here. Each
// difference is a named quirk with the reason it was needed, so a fault seen on one desktop is
// mended in this one place. Every decision is logged under "tapspire.desktop" at debug level:
//   QT_LOGGING_RULES="tapspire.desktop.debug=true" tapspire-blitz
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
    };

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

    // Picks Qt's platform before the application object exists, where the player has not chosen
    // one. Call it first thing in main().
    static void choosePlatform();

    // The desktop as it is now; on X11 the window manager can start or change while the game runs.
    static Desktop current();

    bool has(Quirk quirk) const;

    Placement placement() const;
    // The window type that leaves only a close box on the frame, or nullptr to keep Qt's own.
    const char* closeBoxOnlyWindowType() const;
    bool keepsOffTheTaskbar() const;
    Bell bell() const;
    bool forwardsStrayKeys() const;

private:
    Desktop(QString platform, QString windowManager, QString windowManagerVersion, QString session,
            bool answersFrameRequests);

    QString platform_;
    QString windowManager_;
    QString windowManagerVersion_;
    QString session_;
    bool answersFrameRequests_;
};

} // namespace tapspire
