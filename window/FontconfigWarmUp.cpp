#include "FontconfigWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace tapspire {

FontconfigWarmUp::FontconfigWarmUp()
{
    try {
        // fontconfig sets up its one configuration safely from any thread, and a failed load is
        // simply tried again at Qt's first use.
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No second thread: Qt loads it on first use, as it would have.
    }
}

FontconfigWarmUp::~FontconfigWarmUp()
{
    wait();
}

void FontconfigWarmUp::wait()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace tapspire
