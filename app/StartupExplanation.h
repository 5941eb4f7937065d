#pragma once

#include <QString>
#include <QStringList>

namespace tapspire {

// Says in the player's words, on one line, why the program could not start: from the display
// variables it was started with and what Qt said before giving up.
class StartupExplanation {
public:
    struct Displays {
        QString x11;      // DISPLAY
        QString wayland;  // WAYLAND_DISPLAY
        QString platform; // QT_QPA_PLATFORM
    };

    static QString summary(const Displays& displays, const QStringList& qtMessages);

    // Qt's fatal message without the advice it gives whatever the cause: reinstalling the game
    // brings no display, and the summary names what to install when something is missing.
    static QString withoutBlanketAdvice(QString qtMessage);
};

} // namespace tapspire
