/*
 * Defines the desktop layer's logging category, with debug messages off by default.
 */
#include "DesktopLog.h"

namespace tapspire {

Q_LOGGING_CATEGORY(lcDesktop, "tapspire.desktop", QtInfoMsg)

} // namespace tapspire
