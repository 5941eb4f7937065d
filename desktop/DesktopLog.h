#pragma once

#include <QLoggingCategory>

namespace tapspire {

// The desktop layer's decisions, quiet unless asked for:
//   QT_LOGGING_RULES="tapspire.desktop.debug=true" tapspire-blitz
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

} // namespace tapspire
