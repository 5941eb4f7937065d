// What the game does on each desktop it knows, decided from what it reads of the desktop: no
// display is needed, so every desktop is checked on every run. The expected decisions are the
// ones the README's desktop table promises.

#include "Desktop.h"

#include <QList>
#include <QTest>

#include <optional>

using tapspire::Desktop;
using Quirk = Desktop::Quirk;
using Placement = Desktop::Placement;
using Bell = Desktop::Bell;

// QTest keeps table cells in QVariants, so the types used as columns are declared as metatypes.
// The macro specialises a Qt template and has to stand outside any namespace.
Q_DECLARE_METATYPE(Desktop::Seen)
Q_DECLARE_METATYPE(Desktop::Launch)
Q_DECLARE_METATYPE(std::optional<Quirk>)

namespace {

// The order matters: decisionsOf collects quirks in this order and QList compares element by
// element, so the quirk lists in the expected rows must follow it too. A new quirk has to be added
// here, or no row will notice it.
const QList<Quirk> kEveryQuirk{
    Quirk::MutterFramesOnlyX11Windows, Quirk::NoWaylandPlatformPlugin, Quirk::CompositorPlacesWindows,
    Quirk::OpenboxBoxesEveryDialog,    Quirk::NoFrameSizeBeforeTheMap,  Quirk::MutterAnswersFrameRequestsWithZeros,
    Quirk::SkipTaskbarAlsoSkipsAltTab, Quirk::WaylandHasNoBell,         Quirk::KdeLeavesTheXBellSilent,
    Quirk::KeysQueuedForClosedMenus,   Quirk::TextInputLeavesForClosedSurfaces,
};

// What the game takes the desktop to need.
struct Decisions {
    // Rows fill this struct by position, so a new field belongs at the end with a default. It also
    // has to be added to operator==, decisionsOf and describe, or a difference in it goes
    // unnoticed or unexplained.
    Placement placement;
    const char* windowType; // nullptr: Qt's own
    bool keptOffTheTaskbar;
    Bell bell;
    bool forwardsStrayKeys;
    QList<Quirk> quirks;
    // This field and the next have defaults so that rows can leave them out: no logging rules, and
    // no second centring.
    QString qtLoggingRules = {};
    bool centresAgainOnceFramed = false;

    friend bool operator==(const Decisions& a, const Decisions& b)
    {
        // The window type is compared by its text, not by its pointer. A nullptr becomes an empty
        // QByteArray, so two rows with Qt's own type are equal.
        return a.placement == b.placement && QByteArray(a.windowType) == QByteArray(b.windowType)
               && a.keptOffTheTaskbar == b.keptOffTheTaskbar && a.bell == b.bell
               && a.forwardsStrayKeys == b.forwardsStrayKeys && a.quirks == b.quirks
               && a.qtLoggingRules == b.qtLoggingRules && a.centresAgainOnceFramed == b.centresAgainOnceFramed;
    }
};

Decisions decisionsOf(const Desktop& desktop)
{
    QList<Quirk> quirks;
    for (const Quirk quirk : kEveryQuirk) {
        if (desktop.has(quirk))
            quirks.append(quirk);
    }
    // The values are matched to the fields of Decisions by position, so this order must follow the
    // struct.
    return {desktop.placement(), desktop.closeBoxOnlyWindowType(), desktop.keepsOffTheTaskbar(), desktop.bell(),
            desktop.forwardsStrayKeys(), quirks, desktop.qtLoggingRules(), desktop.centresAgainOnceFramed()};
}

// Spells out every field of the decisions, because QTest cannot print this struct by itself. The
// text is used only in the failure message.
QByteArray describe(const Decisions& d)
{
    QByteArray text;
    // There is no default branch, so a new Placement needs its own case here, or the message will
    // begin without a placement.
    switch (d.placement) {
    case Placement::ByCompositor:
        text += "placed by the compositor";
        break;
    case Placement::MeasuredFrame:
        text += "centred by the measured frame";
        break;
    case Placement::CentreGravity:
        text += "centred by centre gravity";
        break;
    }
    text += ", window type " + (d.windowType ? QByteArray(d.windowType) : QByteArray("Qt's"));
    text += d.keptOffTheTaskbar ? ", off the taskbar" : ", on the taskbar";
    text += d.bell == Bell::Platform ? ", platform bell" : ", sound theme bell";
    text += d.forwardsStrayKeys ? ", forwards stray keys" : ", leaves stray keys";
    text += ", quirks:";
    for (const Quirk quirk : d.quirks)
        text += QByteArray(" ") + Desktop::name(quirk);
    text += ", Qt's logging rules: \"" + d.qtLoggingRules.toUtf8() + '"';
    if (d.centresAgainOnceFramed)
        text += ", centres again once framed";
    return text;
}

// The version comes last here so that rows can leave it out, although Desktop::Seen takes it
// before the session. The call below puts the arguments back in the struct's order.
Desktop::Seen seen(const char* platform, const char* windowManager, const char* session, bool answersFrameRequests,
                   const char* version = "")
{
    return {QString::fromLatin1(platform), QString::fromLatin1(windowManager), QString::fromLatin1(version),
            QString::fromLatin1(session), answersFrameRequests};
}

} // namespace

// Stands here rather than with the others because Decisions must be defined first, and outside the
// unnamed namespace that holds it.
Q_DECLARE_METATYPE(Decisions)

class DesktopDecisionsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slot ending in _data first to fill the table, then the slot of the same
    // name once per row. Renaming one of a pair without the other leaves the test without its
    // rows.
    void eachDesktopGetsItsPlacementFrameTaskbarBellAndKeys_data();
    void eachDesktopGetsItsPlacementFrameTaskbarBellAndKeys();
    void theGameGoesThroughXwaylandOnlyWhereNativeWaylandFails_data();
    void theGameGoesThroughXwaylandOnlyWhereNativeWaylandFails();
};

void DesktopDecisionsTest::eachDesktopGetsItsPlacementFrameTaskbarBellAndKeys_data()
{
    // The column names and types must match the QFETCH lines of the test, which look them up by
    // variable name at run time.
    QTest::addColumn<Desktop::Seen>("seen");
    QTest::addColumn<Decisions>("expected");

    // On X11 every manager that answers a frame-size request gets the frame centred by its
    // measured size, keeps the game on the taskbar (hiding it would drop it from Alt+Tab too),
    // rings the X bell and has keys for a closed menu handed back to the game.
    const QList<Quirk> x11Quirks{Quirk::SkipTaskbarAlsoSkipsAltTab, Quirk::KeysQueuedForClosedMenus};
    // Shared by the managers that need no special treatment: of the quirks only the taskbar and
    // closed-menu ones hold.
    const Decisions measuredX11{Placement::MeasuredFrame, nullptr, false, Bell::Platform, true, x11Quirks};

    // Differs from the GNOME 48 row below only in the version, so the version alone must switch
    // between measured frame and centre gravity. The same goes for the two mutter rows.
    QTest::newRow("GNOME 43 through Xwayland") << seen("xcb", "GNOME Shell", "GNOME", true, "43.8") << measuredX11;
    QTest::newRow("mutter 43 on X11") << seen("xcb", "Mutter", "GNOME", true, "43.8") << measuredX11;
    // From mutter 44 on, a frame-size request is answered with zeros; the frame is centred by
    // centre gravity, as under kwin, and its position asked for again once mutter has framed it.
    const Decisions mutterCentreGravity{Placement::CentreGravity,
                                        nullptr,
                                        false,
                                        Bell::Platform,
                                        true,
                                        {Quirk::MutterAnswersFrameRequestsWithZeros, Quirk::SkipTaskbarAlsoSkipsAltTab,
                                         Quirk::KeysQueuedForClosedMenus},
                                        {},
                                        true};
    // The manager is still said to answer frame-size requests here, yet the measured frame must
    // not be chosen, since the answer holds only zeros.
    QTest::newRow("GNOME 48 through Xwayland")
        << seen("xcb", "GNOME Shell", "GNOME", true, "48.4") << mutterCentreGravity;
    QTest::newRow("mutter 48 on X11") << seen("xcb", "Mutter", "GNOME", true, "48.4") << mutterCentreGravity;
    // A version without a numeric minor part: "44.beta" must already count as 44, not as unknown
    // or older.
    QTest::newRow("mutter 44's first release") << seen("xcb", "Mutter", "GNOME", true, "44.beta")
                                                << mutterCentreGravity;
    QTest::newRow("metacity") << seen("xcb", "Metacity", "", true) << measuredX11;
    QTest::newRow("xfwm4") << seen("xcb", "Xfwm4", "XFCE", true) << measuredX11;
    // The only row that expects a window type of its own. Placement, bell and stray keys stay as
    // for the other managers that answer frame-size requests.
    QTest::newRow("openbox: a toolbar window, framed with a close box only")
        << seen("xcb", "Openbox", "", true)
        << Decisions{Placement::MeasuredFrame, "_NET_WM_WINDOW_TYPE_TOOLBAR", false, Bell::Platform, true,
                     {Quirk::OpenboxBoxesEveryDialog, Quirk::SkipTaskbarAlsoSkipsAltTab,
                      Quirk::KeysQueuedForClosedMenus}};
    // The manager does not answer frame-size requests, so there is nothing to measure before the
    // window is mapped and centre gravity takes over. The bell comes from the sound theme even
    // though the platform is X11.
    QTest::newRow("kwin on X11: centre gravity and the sound theme's bell")
        << seen("xcb", "KWin", "KDE", false)
        << Decisions{Placement::CentreGravity, nullptr, false, Bell::SoundTheme, true,
                     {Quirk::NoFrameSizeBeforeTheMap, Quirk::SkipTaskbarAlsoSkipsAltTab,
                      Quirk::KdeLeavesTheXBellSilent, Quirk::KeysQueuedForClosedMenus}};
    // The session is empty, so the manager's name must be enough to tell that the X bell is
    // silent. The next row differs from this one only in that name.
    QTest::newRow("kwin on X11 outside a Plasma session")
        << seen("xcb", "KWin", "", false)
        << Decisions{Placement::CentreGravity, nullptr, false, Bell::SoundTheme, true,
                     {Quirk::NoFrameSizeBeforeTheMap, Quirk::SkipTaskbarAlsoSkipsAltTab,
                      Quirk::KdeLeavesTheXBellSilent, Quirk::KeysQueuedForClosedMenus}};
    // Frame-size requests go unanswered here as under kwin, but with no manager there is no frame
    // to wait for, so the measured placement stays and NoFrameSizeBeforeTheMap must not be
    // reported.
    QTest::newRow("X11 with no window manager: no frame, kept off the taskbar")
        << seen("xcb", "", "", false)
        << Decisions{Placement::MeasuredFrame, nullptr, true, Bell::Platform, true, {Quirk::KeysQueuedForClosedMenus}};

    // On Wayland the compositor decides the position, the sound theme replaces the missing bell,
    // and no keys are forwarded, as the closed-menu quirk is expected on X11 only.
    const Decisions byCompositor{Placement::ByCompositor, nullptr, false, Bell::SoundTheme, false,
                                 {Quirk::CompositorPlacesWindows, Quirk::WaylandHasNoBell}};
    QTest::newRow("KDE Plasma on Wayland") << seen("wayland", "", "KDE", false) << byCompositor;
    QTest::newRow("sway") << seen("wayland", "", "sway", false) << byCompositor;
    // Only Qt's warnings of text input leaving a closed menu or message are kept off the terminal.
    QTest::newRow("GNOME on Wayland without Xwayland")
        << seen("wayland", "", "ubuntu:GNOME", false)
        << Decisions{Placement::ByCompositor, nullptr, false, Bell::SoundTheme, false,
                     {Quirk::MutterFramesOnlyX11Windows, Quirk::CompositorPlacesWindows, Quirk::WaylandHasNoBell,
                      Quirk::TextInputLeavesForClosedSurfaces},
                     QStringLiteral("qt.qpa.wayland.textinput.warning=false")};
}

void DesktopDecisionsTest::eachDesktopGetsItsPlacementFrameTaskbarBellAndKeys()
{
    QFETCH(Desktop::Seen, seen);
    QFETCH(Decisions, expected);

    const Decisions decided = decisionsOf(Desktop(seen));

    // Shows both sides in full, so a failing row tells which decision differs.
    QVERIFY2(decided == expected, "decided " + describe(decided) + "\nexpected " + describe(expected));
}

void DesktopDecisionsTest::theGameGoesThroughXwaylandOnlyWhereNativeWaylandFails_data()
{
    QTest::addColumn<Desktop::Launch>("launch");
    QTest::addColumn<std::optional<Quirk>>("expected");

    // The flags in order: the player already chose a platform, a Wayland display is there, an X11
    // display is there, and, after the session, Qt's Wayland plugin is installed.
    const auto launch = [](bool platformAsked, bool wayland, bool x11, const char* session, bool plugin) {
        return Desktop::Launch{platformAsked, wayland, x11, QString::fromLatin1(session), plugin};
    };
    // An empty optional means there is no reason to go through Xwayland, and the choice of
    // platform stays with Qt or the player.
    const std::optional<Quirk> qtsChoice;

    // The base case. The GNOME rows below each change one input or the session's spelling, to show
    // which conditions the switch depends on.
    QTest::newRow("GNOME on Wayland with Xwayland")
        << launch(false, true, true, "GNOME", true) << std::optional(Quirk::MutterFramesOnlyX11Windows);
    // The session can be a colon-separated list, so GNOME must be found as one of its entries and
    // not only as the whole string.
    QTest::newRow("a GNOME flavour") << launch(false, true, true, "ubuntu:GNOME", true)
                                     << std::optional(Quirk::MutterFramesOnlyX11Windows);
    // With no X11 display there is nothing to switch to, so the game stays on native Wayland in
    // spite of the quirk.
    QTest::newRow("GNOME on Wayland without Xwayland") << launch(false, true, false, "GNOME", true) << qtsChoice;
    // The player's own choice wins even where every other condition for Xwayland holds.
    QTest::newRow("the player's QT_QPA_PLATFORM on GNOME") << launch(true, true, true, "GNOME", true) << qtsChoice;
    QTest::newRow("KDE Plasma on Wayland") << launch(false, true, true, "KDE", true) << qtsChoice;
    QTest::newRow("sway") << launch(false, true, true, "sway", true) << qtsChoice;
    // A missing plugin is a reason on any desktop: KDE goes through Xwayland here, while the KDE
    // row with the plugin does not.
    QTest::newRow("no Qt Wayland plugin, Xwayland there")
        << launch(false, true, true, "KDE", false) << std::optional(Quirk::NoWaylandPlatformPlugin);
    QTest::newRow("no Qt Wayland plugin and no X11") << launch(false, true, false, "KDE", false) << qtsChoice;
    QTest::newRow("an X11 session") << launch(false, false, true, "XFCE", true) << qtsChoice;
}

void DesktopDecisionsTest::theGameGoesThroughXwaylandOnlyWhereNativeWaylandFails()
{
    QFETCH(Desktop::Launch, launch);
    QFETCH(std::optional<Quirk>, expected);

    const std::optional<Quirk> reason = Desktop::xwaylandReason(launch);

    // Comes before the names because a failing QCOMPARE returns from the test, so an empty reason
    // is never dereferenced below.
    QCOMPARE(reason.has_value(), expected.has_value());
    // The names are compared rather than the enum values, so that a failure prints which quirk was
    // given.
    if (expected)
        QCOMPARE(Desktop::name(*reason), Desktop::name(*expected));
}

// Runs the tests without creating an application object, so nothing reached from here may depend
// on one.
QTEST_APPLESS_MAIN(DesktopDecisionsTest)

#include "desktop_decisions_test.moc"
