#pragma once

class QAction;
class QString;
class QWidget;

namespace tapspire {

// What Qt's own accessibility leaves out for this window: a window role for a top-level widget
// that is neither a dialog nor a main window, and descriptions for menu items, which screen
// readers speak after the caption. The menu captions are Japanese; the descriptions tell an
// English voice what they mean.
class AccessibleDescriptions final {
public:
    AccessibleDescriptions() = delete;

    static void giveWindowRole(QWidget& window);
    // `owner` is the menu or menu bar that shows the item.
    static void describeMenuItem(QAction& item, QWidget& owner, const QString& description);
};

} // namespace tapspire
