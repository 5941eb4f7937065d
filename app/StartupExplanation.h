#pragma once

#include <QString>
#include <QStringList>

namespace tapspire {

// Says in the player's words, on one line, why the program could not start: from the display
// variables it was started with and what Qt said before giving up.
class StartupExplanation {
public:
    struct Displays {
        QString x11;     // DISPLAY
        QString wayland; // WAYLAND_DISPLAY
    };

    static QString summary(const Displays& displays, const QStringList& qtMessages);
};

} // namespace tapspire
