#include "Beeper.h"

#include "DesktopSession.h"
#include "DesktopLog.h"

#include <QApplication>
#include <QGuiApplication>

#include <canberra.h>
#include <dlfcn.h>

#include <type_traits>

namespace tapspire {

namespace {

// libcanberra is opened on the first beep that needs it instead of being linked: linked, it and
// the five libraries it brings were loaded and bound at every start, before the window's first
// frame, while only the desktops whose bell is silent play through it.
constexpr const char* kSoundThemeLibrary = "libcanberra.so.0";

template <typename Function>
bool lookUp(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The entry points keep the library's own signatures.
static_assert(std::is_same_v<decltype(&ca_context_create), int (*)(ca_context**)>);
static_assert(std::is_same_v<decltype(&ca_context_destroy), int (*)(ca_context*)>);

} // namespace

void Beeper::LibraryCloser::operator()(void* library) const
{
    dlclose(library);
}

void Beeper::ContextDeleter::operator()(ca_context* context) const
{
    destroy(context);
}

Beeper::Beeper(DesktopSession& desktop)
    : platformRings_(desktop.now().bell() == Desktop::Bell::Platform)
{
}

Beeper::~Beeper() = default;

bool Beeper::openSoundTheme()
{
    if (soundTheme_)
        return true;
    if (!calls_.create) {
        if (libraryTried_)
            return false;
        libraryTried_ = true;
        library_.reset(dlopen(kSoundThemeLibrary, RTLD_NOW | RTLD_LOCAL));
        SoundThemeCalls calls;
        if (!library_ || !lookUp(library_.get(), "ca_context_create", calls.create)
            || !lookUp(library_.get(), "ca_context_destroy", calls.destroy)
            || !lookUp(library_.get(), "ca_context_change_props", calls.changeProps)
            || !lookUp(library_.get(), "ca_context_play", calls.play)) {
            qCDebug(lcDesktop, "bell: no sound theme player (%s)", library_ ? "incomplete" : dlerror());
            return false;
        }
        calls_ = calls;
    }
    ca_context* context = nullptr;
    if (const int failed = calls_.create(&context); failed != CA_SUCCESS) {
        qCDebug(lcDesktop, "bell: the sound theme player did not start (libcanberra error %d)", failed);
        return false;
    }
    soundTheme_ = std::unique_ptr<ca_context, ContextDeleter>(context, ContextDeleter{calls_.destroy});
    calls_.changeProps(context, CA_PROP_APPLICATION_NAME,
                       QGuiApplication::applicationDisplayName().toUtf8().constData(), CA_PROP_APPLICATION_ID,
                       QGuiApplication::desktopFileName().toUtf8().constData(), nullptr);
    return true;
}

void Beeper::beep()
{
    if (platformRings_) {
        QApplication::beep();
        return;
    }
    // Made on the first beep only: the sound server is not asked at start-up when nobody plays.
    // Opening and playing measure a few milliseconds, also when there is no sound device; the
    // sound itself is played by the library in the background.
    if (!openSoundTheme())
        return;
    // A failure means no sound system or no sound theme: the beep is then silent.
    const int played =
        calls_.play(soundTheme_.get(), 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION, "Start", nullptr);
    if (played != CA_SUCCESS)
        qCDebug(lcDesktop, "bell: the sound theme's bell did not play (libcanberra error %d)", played);
}

} // namespace tapspire
