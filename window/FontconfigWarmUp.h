#pragma once

#include <thread>

namespace tapspire {

// Loads fontconfig's configuration and list of fonts on a second thread while the application
// connects to the display. Qt does the same at its first use of a font, before the window's
// first frame can be drawn, and that load is the largest part of the game's start-up; begun at
// once, it runs beside the connection instead of after it. Call wait() before anything uses a
// font, so that the load is not begun a second time.
class FontconfigWarmUp final {
public:
    FontconfigWarmUp();
    ~FontconfigWarmUp();

    FontconfigWarmUp(const FontconfigWarmUp&) = delete;
    FontconfigWarmUp& operator=(const FontconfigWarmUp&) = delete;

    void wait();

private:
    std::thread thread_;
};

} // namespace tapspire
