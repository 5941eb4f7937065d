#pragma once

#include <memory>

struct ca_context;

namespace tapspire {

// The system's default beep: the platform's bell, or where that is silent (the desktop layer
// says where) the desktop's sound theme's "bell" event. With no sound system at all the beep is
// silent and costs nothing noticeable.
class Beeper {
public:
    Beeper();
    ~Beeper();

    Beeper(const Beeper&) = delete;
    Beeper& operator=(const Beeper&) = delete;

    void beep();

private:
    struct ContextDeleter {
        void operator()(ca_context* context) const;
    };

    bool platformRings_;
    std::unique_ptr<ca_context, ContextDeleter> soundTheme_;
};

} // namespace tapspire
