#pragma once

class QWidget;

namespace tapspire {

// Asks the window manager to leave the top-level window out of the taskbar where that does not
// also take it out of Alt+Tab. Call it before the window is first shown; on platforms without
// such a hint it does nothing.
void hideFromTaskbar(QWidget& window);

} // namespace tapspire
