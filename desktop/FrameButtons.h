#pragma once

class QWidget;

namespace tapspire {

class DesktopSession;

// Asks the window manager for a frame with a close box only: no minimise and no maximise box.
// Call it before the window is first shown; where Qt's window flags already do this it does
// nothing.
void keepOnlyTheCloseBox(QWidget& window, DesktopSession& desktop);

} // namespace tapspire
