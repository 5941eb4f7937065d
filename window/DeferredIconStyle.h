#pragma once

#include <QProxyStyle>

namespace tapspire {

// The application's own style, except that the icon of a menu bar's overflow button is only
// loaded when it is first drawn. Every menu bar makes that button and its icon as it is built,
// and loading the icon starts Qt's image plugins, which cost more than anything else the game
// adds before its first frame; the game's menu bar has room to spare and never shows the
// button. Installed for the whole application before the first menu bar is made.
class DeferredIconStyle final : public QProxyStyle {
    Q_OBJECT

public:
    DeferredIconStyle() = default;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace tapspire
