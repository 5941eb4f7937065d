#include "Beeper.h"

#include "Desktop.h"

#include <QApplication>
#include <QGuiApplication>

#include <canberra.h>

namespace tapspire {

void Beeper::ContextDeleter::operator()(ca_context* context) const
{
    ca_context_destroy(context);
}

Beeper::Beeper()
    : platformRings_(Desktop::current().bell() == Desktop::Bell::Platform)
{
}

Beeper::~Beeper() = default;

void Beeper::beep()
{
    if (platformRings_) {
        QApplication::beep();
        return;
    }
    // Made on the first beep only: the sound server is not asked at start-up when nobody plays.
    // Opening and playing measure a few milliseconds, also when there is no sound device; the
    // sound itself is played by the library in the background.
    if (!soundTheme_) {
        ca_context* context = nullptr;
        if (const int failed = ca_context_create(&context); failed != CA_SUCCESS) {
            qCDebug(lcDesktop, "bell: no sound theme player: %s", ca_strerror(failed));
            return;
        }
        soundTheme_.reset(context);
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME,
                                QGuiApplication::applicationDisplayName().toUtf8().constData(),
                                CA_PROP_APPLICATION_ID, QGuiApplication::desktopFileName().toUtf8().constData(),
                                nullptr);
    }
    // A failure means no sound system or no sound theme: the beep is then silent.
    const int played =
        ca_context_play(soundTheme_.get(), 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION, "Start", nullptr);
    if (played != CA_SUCCESS)
        qCDebug(lcDesktop, "bell: the sound theme's bell did not play: %s", ca_strerror(played));
}

} // namespace tapspire
