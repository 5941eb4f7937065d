/*
 * Picks one line that names the cause of a failed start by searching the texts of Qt's messages
 * and looking at the display variables. summary() tries the specific causes before the general
 * ones and returns at the first that fits. Nothing is kept between calls, so the answer depends on
 * the arguments alone. The searches rely on Qt's exact English wording: a phrase that changed
 * would raise no error, but quietly lead to a different line.
 */
#include "StartupExplanation.h"

namespace tapspire {

namespace {

// Qt names the platform plugin it could not find, or found but could not start, in these words.
bool qtSaid(const QStringList& messages, const QString& words)
{
    for (const QString& message : messages) {
        if (message.contains(words))
            return true;
    }
    return false;
}

// Qt's fatal message lists the platform plugins it has ("Available platform plugins are: a, b.")
// and leaves the list out when it has none.
QStringList availablePlugins(const QStringList& messages)
{
    const QString intro = QStringLiteral("Available platform plugins are: ");
    for (const QString& message : messages) {
        const qsizetype at = message.indexOf(intro);
        if (at < 0)
            continue;
        // From "... are: offscreen, xcb." this takes the text between the intro and the next full
        // stop, giving offscreen and xcb. With no full stop, the length of -1 makes mid() take the
        // rest.
        const qsizetype start = at + intro.size();
        const qsizetype end = message.indexOf(QLatin1Char('.'), start);
        return message.mid(start, end < 0 ? -1 : end - start).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    }
    return {};
}

// The platform the environment asked for that Qt has no plugin for, if any.
QString unknownPlatform(const QStringList& messages, const QString& asked)
{
    const QString intro = QStringLiteral("Could not find the Qt platform plugin \"");
    for (const QString& message : messages) {
        const qsizetype at = message.indexOf(intro);
        if (at < 0)
            continue;
        const qsizetype start = at + intro.size();
        const QString plugin = message.mid(start, message.indexOf(QLatin1Char('"'), start) - start);
        // QT_QPA_PLATFORM may list several, each with its own arguments ("xcb:display=:1;wayland").
        for (const QString& each : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Arguments are cut off at the first colon, so "xcb:display=:1" is compared as "xcb".
            // A plugin the variable did not ask for matches nothing, and the search goes on to the
            // next message.
            if (each.section(QLatin1Char(':'), 0, 0) == plugin)
                return plugin;
        }
    }
    return {};
}

// A plugin that was found but would not load counts as present. If neither phrase names the
// plugin, the list of available ones decides, and without a list it counts as missing.
bool pluginMissing(const QStringList& messages, const QString& plugin)
{
    if (qtSaid(messages, QStringLiteral("Could not find the Qt platform plugin \"%1\"").arg(plugin)))
        return true;
    if (qtSaid(messages, QStringLiteral("Could not load the Qt platform plugin \"%1\"").arg(plugin)))
        return false;
    return !availablePlugins(messages).contains(plugin);
}

QString shown(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("unset") : value;
}

} // namespace

QString StartupExplanation::summary(const Displays& displays, const QStringList& qtMessages)
{
    const QString name = QStringLiteral("tapspire-blitz: ");
    const QString remedy = QStringLiteral("; start it from a desktop session, or under xvfb-run");
    const bool aboutPlatform = qtSaid(qtMessages, QStringLiteral("platform plugin"));

    // This goes before the test for an unknown platform: with QT_QPA_PLATFORM=wayland and no such
    // plugin both would match, and only this line names the package to install.
    if (displays.x11.isEmpty() && !displays.wayland.isEmpty() && aboutPlatform
        && pluginMissing(qtMessages, QStringLiteral("wayland"))) {
        return name
            + QStringLiteral("cannot show the window on the Wayland display %1: Qt's Wayland support is not "
                             "installed and there is no X display (DISPLAY) to fall back to; install the "
                             "qt6-wayland package (sudo apt install qt6-wayland)")
                  .arg(displays.wayland);
    }
    if (!aboutPlatform)
        return name + QStringLiteral("the game could not start; Qt's message follows");
    if (const QString unknown = unknownPlatform(qtMessages, displays.platform); !unknown.isEmpty()) {
        const QStringList available = availablePlugins(qtMessages);
        const QString others = available.isEmpty()
            ? QString()
            : QStringLiteral(", or name one it has (%1)").arg(available.join(QStringLiteral(", ")));
        // One arg() call with all three values fills the places in a single pass, so a "%2" inside
        // a variable's value is left as it stands.
        return name
            + QStringLiteral("QT_QPA_PLATFORM=%1 asks for the platform \"%2\", which this Qt does not have; "
                             "unset QT_QPA_PLATFORM to let Qt choose%3")
                  .arg(displays.platform, unknown, others);
    }
    if (displays.x11.isEmpty() && displays.wayland.isEmpty())
        return name + QStringLiteral("no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY names one") + remedy;
    // Reached when at least one display variable is set: DISPLAY=:5 alone gives "(DISPLAY=:5,
    // WAYLAND_DISPLAY=unset)".
    return name
        + QStringLiteral("cannot open the display (DISPLAY=%1, WAYLAND_DISPLAY=%2)").arg(shown(displays.x11), shown(displays.wayland))
        + remedy;
}

// The phrase is removed with its leading space, so the sentence before it ends cleanly; a message
// without it comes back unchanged.
QString StartupExplanation::withoutBlanketAdvice(QString qtMessage)
{
    return qtMessage.remove(QStringLiteral(" Reinstalling the application may fix this problem."));
}

} // namespace tapspire
