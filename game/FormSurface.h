#pragma once

#include <string>
#include <string_view>

namespace tapspire {

enum class LabelId {
    Label1, // prompt line
    Label2, // typed line
    Label3, // feedback flash
    Label4, // score line
};

// Everything the game logic may do to the window. Texts are UTF-8.
class FormSurface {
public:
    virtual ~FormSurface() = default;

    virtual void setLabelText(LabelId label, std::string_view text) = 0;
    virtual std::string labelText(LabelId label) const = 0;
    virtual void setLabel3Visible(bool visible) = 0;
    virtual void setTimer1Enabled(bool enabled) = 0;
    virtual void setCaption(std::string_view caption) = 0;
    virtual void beep() = 0;
    // Modal: returns once the player has dismissed the message.
    virtual void showResultMessage(std::string_view text, std::string_view title) = 0;
};

} // namespace tapspire
