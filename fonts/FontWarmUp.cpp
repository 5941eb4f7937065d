#include "FontWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace tapspire {

FontWarmUp::FontWarmUp()
{
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No second thread: everything is loaded on first use, as it would have been.
        stage_ = Stage::Loaded;
    }
}

FontWarmUp::~FontWarmUp()
{
    finish();
}

void FontWarmUp::finish()
{
    {
        const std::lock_guard lock(mutex_);
        if (application_ == Application::Pending)
            application_ = Application::Gone;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void FontWarmUp::run()
{
    // fontconfig sets up its one configuration safely from any thread; a failed load is tried
    // again at the first use.
    FcInit();
    {
        const std::lock_guard lock(mutex_);
        stage_ = Stage::Loaded;
    }
    changed_.notify_all();

    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return application_ != Application::Pending; });
    if (application_ == Application::Gone)
        return;
    lock.unlock();
    // Every function of QFontDatabase may be called from any thread; the first fills the list.
    QFontDatabase::families();
}

void FontWarmUp::waitForFontconfig()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stage_ == Stage::Loaded; });
}

void FontWarmUp::applicationCreated()
{
    {
        const std::lock_guard lock(mutex_);
        application_ = Application::Created;
    }
    changed_.notify_all();
}

} // namespace tapspire
