/*
 * Decides how the program behaves on each desktop, from the environment before the application
 * object exists and from a Seen snapshot afterwards. choosePlatform() may write QT_QPA_PLATFORM,
 * with xwaylandReason() making the choice from plain values. Later the decision methods such as
 * placement() and bell() ask has(), which tests one quirk against seen_ and passes a quirk that
 * applies to note(). The log text comes from kQuirks, which is indexed by the enum's value, and
 * the bits behind noted_ are shared by the Desktop values given the same pointer, so a repeated
 * decision does not log its reason again.
 */
#include "Desktop.h"

#include "DesktopLog.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <array>
#include <utility>

namespace tapspire {

namespace {

using Quirk = Desktop::Quirk;

struct QuirkEntry {
    Quirk quirk;
    const char* name;
    const char* reason;
};

// What each quirk is, and what was seen without it.
constexpr std::array kQuirks{
    QuirkEntry{Quirk::MutterFramesOnlyX11Windows, "mutter-frames-only-x11-windows",
               "GNOME's mutter draws no title bar on a native Wayland window and places it where it likes: "
               "Qt drew its own bar with minimise and maximise boxes, the window came up off centre or in "
               "the corner and sometimes unfocused, the result message below the game with its title cut. "
               "Through Xwayland mutter frames, centres and focuses it as on X11"},
    QuirkEntry{Quirk::NoWaylandPlatformPlugin, "no-wayland-platform-plugin",
               "Qt's Wayland platform (package qt6-wayland) is not installed; X11 is there, so the game "
               "uses it rather than have Qt warn and fall back"},
    QuirkEntry{Quirk::CompositorPlacesWindows, "compositor-places-windows",
               "a Wayland client cannot place its windows; the compositor centres or tiles them"},
    QuirkEntry{Quirk::OpenboxBoxesEveryDialog, "openbox-boxes-every-dialog",
               "openbox draws minimise and maximise boxes on every normal or dialog window whatever its "
               "hints ask; it leaves them off a toolbar window, which it still frames, places and offers "
               "in Alt+Tab"},
    QuirkEntry{Quirk::NoFrameSizeBeforeTheMap, "no-frame-size-before-the-map",
               "kwin does not answer a frame-size request, so the window sat half a title bar (20 px) "
               "high; it is asked to centre the frame itself through CenterGravity. Managers that answer "
               "keep the measured route: openbox put a centre-gravity frame 19.5 px low, and mutter at "
               "times ignored the gravity, or left the window unmapped when just started"},
    QuirkEntry{Quirk::MutterAnswersFrameRequestsWithZeros, "mutter-answers-frame-requests-with-zeros",
               "from mutter 44 on, a separate client of mutter's draws its frames, and mutter answers a "
               "frame-size request with four zeros: the game centred the window's inside, the frame sat "
               "19.5 px high and the result message off the game's centre. mutter places a new window by "
               "its gravity once that client has drawn the frame, so it is asked to centre the frame "
               "itself through CenterGravity, as kwin is. With the processor busy, mutter 48 at times "
               "placed a window by its inside alone, the frame 18 px high (about one result message in "
               "four at 2x), so where the frame landed is checked once it is drawn and the centre asked "
               "for once more if it is off; the check ends at the first move after that, and a second "
               "after the show, so that a player's drag is never undone. mutter 43 answers with the true "
               "size and keeps the measured route"},
    QuirkEntry{Quirk::SkipTaskbarAlsoSkipsAltTab, "skip-taskbar-also-skips-alt-tab",
               "openbox, metacity, mutter and xfwm4 leave a window that skips the taskbar out of Alt+Tab "
               "too, so a player who switched away could not get back; kwin keeps it in Alt+Tab but gives "
               "it a minimise box, and minimised off the taskbar it is lost to the mouse. The hint is "
               "kept only where no window manager runs"},
    QuirkEntry{Quirk::WaylandHasNoBell, "wayland-has-no-bell",
               "Qt's Wayland platform has no bell: QApplication::beep() is silent there"},
    QuirkEntry{Quirk::KdeLeavesTheXBellSilent, "kde-leaves-the-x-bell-silent",
               "kwin plays nothing for the X bell, and Plasma by default leaves it to a PC speaker most "
               "machines lack"},
    QuirkEntry{Quirk::KeysQueuedForClosedMenus, "keys-queued-for-closed-menus",
               "on X11 keys typed while a menu holds the keyboard go to the menu's own window, which Qt "
               "destroys as the menu closes, dropping the keys"},
    QuirkEntry{Quirk::TextInputLeavesForClosedSurfaces, "text-input-leaves-for-closed-surfaces",
               "GNOME's mutter tells a native Wayland client that text input has left a surface after the "
               "client destroyed it, and Qt 6.8's Wayland platform warns of each one: a game on GNOME "
               "without Xwayland printed four \"Got leave event for surface 0x0\" lines, one per closed "
               "menu or result message, though nothing was lost"},
};
// kQuirkCount is one more than the last enumerator's value, 10 + 1 = 11 now. A quirk added at the
// end of the enum has to become the one kQuirkCount names, since Noted gets its number of bits
// from it too.
static_assert(kQuirks.size() == Desktop::kQuirkCount, "every quirk has its entry, in order");
// Lookups index the table without a search, so two swapped entries would otherwise log one quirk
// under the other's name and reason.
static_assert([] {
    for (std::size_t i = 0; i < kQuirks.size(); ++i) {
        if (static_cast<std::size_t>(kQuirks[i].quirk) != i)
            return false;
    }
    return true;
}(), "each quirk's entry sits at its own index");

void logQuirk(Quirk quirk)
{
    const QuirkEntry& entry = kQuirks[static_cast<std::size_t>(quirk)];
    qCDebug(lcDesktop, "quirk %s: %s", entry.name, entry.reason);
}

// XDG_CURRENT_DESKTOP is a colon-separated list, so whole entries are compared: "ubuntu:GNOME"
// matches through its second entry.
bool isGnome(const QString& session)
{
    return session.split(QLatin1Char(':')).contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

bool isKde(const QString& session, const QString& windowManager)
{
    return windowManager == QLatin1String("KWin")
           || session.split(QLatin1Char(':')).contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

// mutter publishes its version as "48.4", "44.beta" and the like.
int majorVersion(const QString& version)
{
    // Takes the text before the first dot: "48.4" gives 48 and "44.beta" gives 44. An empty or
    // non-numeric part gives 0, which stays below kFirstMutterWithFramesClient.
    const QString major = version.section(QLatin1Char('.'), 0, 0);
    bool number = false;
    const int value = major.toInt(&number);
    return number ? value : 0;
}

// The first mutter whose frames another client draws, and which answers frame-size requests with zeros.
constexpr int kFirstMutterWithFramesClient = 44;

bool waylandPluginInstalled()
{
    QStringList folders;
    if (const QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !platforms.isEmpty())
        folders << platforms;
    const QStringList bases = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& base : bases)
        folders << base + QLatin1String("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1String("/platforms");
    for (const QString& folder : folders) {
        // entryList() gives an empty list for a folder that does not exist, so stale paths from
        // the environment need no test of their own.
        if (!QDir(folder).entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

} // namespace

std::optional<Quirk> Desktop::xwaylandReason(const Launch& launch)
{
    // Both displays have to be there: without WAYLAND_DISPLAY there is nothing to move away from,
    // and without DISPLAY there is no X server to move to.
    if (launch.platformAsked || !launch.wayland || !launch.x11)
        return std::nullopt;
    // GNOME is tested before the plugin, so a GNOME session lacking the plugin reports the mutter
    // reason; both lead to xcb.
    if (isGnome(launch.session))
        return Quirk::MutterFramesOnlyX11Windows;
    if (!launch.waylandPluginInstalled)
        return Quirk::NoWaylandPlatformPlugin;
    return std::nullopt;
}

void Desktop::choosePlatform()
{
    // A variable set to an empty value counts as set too. The function then returns before Launch
    // is filled, which is why platformAsked keeps its false default below.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qCDebug(lcDesktop, "platform: %s, as the environment asks", qgetenv("QT_QPA_PLATFORM").constData());
        return;
    }
    Launch launch;
    launch.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    launch.x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    launch.session = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // Looked for only where it can change the choice.
    launch.waylandPluginInstalled = !(launch.wayland && launch.x11) || waylandPluginInstalled();
    const std::optional<Quirk> reason = xwaylandReason(launch);
    if (!reason)
        return;
    logQuirk(*reason);
    qCDebug(lcDesktop, "platform: xcb through Xwayland on %s", qUtf8Printable(launch.session));
    // Qt reads the variable as the application object is built, so a later call would have no
    // effect. From then on has() sees "xcb", and the quirks that need a Wayland platform no longer
    // apply.
    qputenv("QT_QPA_PLATFORM", "xcb");
}

// x11 and noted are borrowed, so both have to outlive this object and its copies.
Desktop::Desktop(Seen seen, X11Desktop* x11, Noted* noted)
    : seen_(std::move(seen))
    , x11_(x11)
    , noted_(noted)
{
}

void Desktop::note(Quirk quirk) const
{
    const auto index = static_cast<std::size_t>(quirk);
    if (noted_ == nullptr || noted_->test(index))
        return;
    noted_->set(index);
    logQuirk(quirk);
}

const char* Desktop::name(Quirk quirk)
{
    return kQuirks[static_cast<std::size_t>(quirk)].name;
}

// Answers from seen_ alone, so the result is fixed for one Desktop; a change of window manager
// shows only in a new one. Asking also logs, through note(), when the quirk applies.
bool Desktop::has(Quirk quirk) const
{
    // A prefix test, so that variants such as "wayland-egl" count as Wayland too. On other
    // platforms, "offscreen" for one, both flags are false and no quirk applies.
    const bool wayland = seen_.platform.startsWith(QLatin1String("wayland"));
    const bool x11 = seen_.platform == QLatin1String("xcb");
    bool applies = false;
    switch (quirk) {
    case Quirk::MutterFramesOnlyX11Windows:
        applies = wayland && isGnome(seen_.session);
        break;
    // This quirk matters only to the choice made in xwaylandReason(); once Qt runs, the platform
    // is settled.
    case Quirk::NoWaylandPlatformPlugin:
        applies = false;
        break;
    case Quirk::CompositorPlacesWindows:
    case Quirk::WaylandHasNoBell:
        applies = wayland;
        break;
    case Quirk::NoFrameSizeBeforeTheMap:
        // The manager's name has to be non-empty: with no manager there is no frame to ask about,
        // and placement() falls through to the measured route.
        applies = x11 && !seen_.windowManager.isEmpty() && !seen_.answersFrameRequests;
        break;
    case Quirk::MutterAnswersFrameRequestsWithZeros:
        // The version alone is tested, not the manager's name, and an unpublished one counts as 0.
        // With "43.9" the comparison is 43 >= 44 and fails; with "44.beta" it holds.
        applies = x11 && majorVersion(seen_.windowManagerVersion) >= kFirstMutterWithFramesClient;
        break;
    case Quirk::OpenboxBoxesEveryDialog:
        applies = x11 && seen_.windowManager == QLatin1String("Openbox");
        break;
    case Quirk::SkipTaskbarAlsoSkipsAltTab:
        applies = x11 && !seen_.windowManager.isEmpty();
        break;
    case Quirk::KdeLeavesTheXBellSilent:
        applies = x11 && isKde(seen_.session, seen_.windowManager);
        break;
    case Quirk::KeysQueuedForClosedMenus:
        applies = x11;
        break;
    case Quirk::TextInputLeavesForClosedSurfaces:
        applies = wayland && isGnome(seen_.session);
        break;
    }
    if (applies)
        note(quirk);
    return applies;
}

Desktop::Placement Desktop::placement() const
{
    if (has(Quirk::CompositorPlacesWindows)) {
        qCDebug(lcDesktop, "placement: by the compositor");
        return Placement::ByCompositor;
    }
    // The test stops at the first quirk that applies, so the second is then neither tested nor
    // logged here. An X11 manager that answers requests, and is not mutter 44 or later, reaches
    // the measured route below.
    if (has(Quirk::NoFrameSizeBeforeTheMap) || has(Quirk::MutterAnswersFrameRequestsWithZeros)) {
        qCDebug(lcDesktop, "placement: centre gravity");
        return Placement::CentreGravity;
    }
    qCDebug(lcDesktop, "placement: by the frame's measured size");
    return Placement::MeasuredFrame;
}

const char* Desktop::closeBoxOnlyWindowType() const
{
    return has(Quirk::OpenboxBoxesEveryDialog) ? "_NET_WM_WINDOW_TYPE_TOOLBAR" : nullptr;
}

bool Desktop::keepsOffTheTaskbar() const
{
    // True only on X11 with no window manager, where the quirk does not apply. Wayland and other
    // platforms fail the first test.
    const bool off = seen_.platform == QLatin1String("xcb") && !has(Quirk::SkipTaskbarAlsoSkipsAltTab);
    qCDebug(lcDesktop, "taskbar: %s", off ? "kept off" : "listed");
    return off;
}

Desktop::Bell Desktop::bell() const
{
    // On Wayland the first test settles it for every session, KDE included; the second adds KDE on
    // X11.
    const Bell route = has(Quirk::WaylandHasNoBell) || has(Quirk::KdeLeavesTheXBellSilent) ? Bell::SoundTheme
                                                                                           : Bell::Platform;
    qCDebug(lcDesktop, "bell: %s", route == Bell::SoundTheme ? "the sound theme's bell" : "the platform's bell");
    return route;
}

bool Desktop::forwardsStrayKeys() const
{
    return has(Quirk::KeysQueuedForClosedMenus);
}

bool Desktop::centresAgainOnceFramed() const
{
    return has(Quirk::MutterAnswersFrameRequestsWithZeros);
}

QString Desktop::qtLoggingRules() const
{
    // setFilterRules() takes one rule per line, so a second rule has to be joined to the first
    // with a newline.
    QString rules;
    if (has(Quirk::TextInputLeavesForClosedSurfaces))
        rules = QStringLiteral("qt.qpa.wayland.textinput.warning=false");
    if (!rules.isEmpty())
        qCDebug(lcDesktop, "Qt's logging: %s", qUtf8Printable(rules));
    return rules;
}

} // namespace tapspire
