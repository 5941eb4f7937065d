#pragma once

#include <cstdint>
#include <memory>

struct ca_context;

namespace tapspire {

class DesktopSession;

// The system's default beep: the platform's bell, or where that is silent (the desktop layer
// says where) the desktop's sound theme's "bell" event. With no sound system at all the beep is
// silent and costs nothing noticeable.
class Beeper {
public:
    explicit Beeper(DesktopSession& desktop);
    ~Beeper();

    Beeper(const Beeper&) = delete;
    Beeper& operator=(const Beeper&) = delete;

    void beep();

private:
    // libcanberra's entry points, looked up when the sound theme is first needed.
    struct SoundThemeCalls {
        int (*create)(ca_context**) = nullptr;
        int (*destroy)(ca_context*) = nullptr;
        int (*changeProps)(ca_context*, ...) = nullptr;
        int (*play)(ca_context*, std::uint32_t, ...) = nullptr;
    };
    struct LibraryCloser {
        void operator()(void* library) const;
    };
    struct ContextDeleter {
        int (*destroy)(ca_context*);
        void operator()(ca_context* context) const;
    };

    bool openSoundTheme();

    bool platformRings_;
    bool libraryTried_ = false;
    // Declared before the context, so the library outlives it.
    std::unique_ptr<void, LibraryCloser> library_;
    SoundThemeCalls calls_;
    std::unique_ptr<ca_context, ContextDeleter> soundTheme_;
};

} // namespace tapspire
