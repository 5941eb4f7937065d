#pragma once

#include <QProxyStyle>

namespace tapspire {

// The application's one style: the platform's own, with two changes the window needs.
// - A lone Alt tap does not put the menu bar into keyboard navigation, where it would keep the
//   keyboard and take letters as access keys: a player switching windows with Alt+Tab, or
//   brushing Alt, would type into the menu. Escape out of an open menu ends in the same mode.
//   The open menu asks the same hint, and would close on a press of Alt: with a screen reader
//   listening, Qt posts the press of Alt again after the reader saw it, by when Alt+G has
//   already opened the menu. So it holds for every widget, not the menu bar alone.
// - The icon of a menu bar's overflow button is only loaded when it is first drawn. Every menu
//   bar makes that button and its icon as it is built, and loading the icon starts Qt's image
//   plugins, which cost more than anything else the game adds before its first frame; the
//   game's menu bar has room to spare and never shows the button.
class GameStyle final : public QProxyStyle {
    Q_OBJECT

public:
    GameStyle() = default;

    // Makes it the application's style, unless it already is; before the first menu bar is made.
    static void install();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace tapspire
