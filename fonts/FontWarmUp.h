#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tapspire {

// Loads the fonts' set-up on a second thread while the main thread starts the application.
// Before the window's first frame can be drawn, fontconfig must read its configuration and Qt
// must list every installed face; together that is the largest part of the game's start-up.
// Begun at once, fontconfig's load runs beside the connection to the display, and Qt's list is
// made while the main thread goes on building the window (and, on its way, waits for the
// session bus), instead of each after the other.
class FontWarmUp final {
public:
    FontWarmUp();
    ~FontWarmUp();

    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Returns once fontconfig is loaded, after which the application may use fonts; Qt makes sure
    // that its list of faces is made only once.
    void waitForFontconfig();
    // Lets the second thread go on to Qt's list of faces, which needs the application object.
    void applicationCreated();
    // Waits for the second thread to end. Once the application object was created, this must be
    // called before it is destroyed.
    void finish();

private:
    enum class Stage { Loading, Loaded };
    enum class Application { Pending, Created, Gone };

    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    Stage stage_ = Stage::Loading;
    Application application_ = Application::Pending;
    std::thread thread_;
};

} // namespace tapspire
