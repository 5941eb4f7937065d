#pragma once

#include "FormSurface.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tapspire::testing {

// Keeps what a window would show. It also logs, in order, each label write as readable text
// ("Label3=Miss!") and each result message as "message", for tests of the order of writes.
class FakeSurface final : public FormSurface {
public:
    void setLabelText(LabelId label, std::string_view text) override;
    std::string labelText(LabelId label) const override;
    void setLabel3Visible(bool visible) override;
    void setTimer1Enabled(bool enabled) override;
    void setCaption(std::string_view caption) override;
    void beep() override;
    void showResultMessage(std::string_view text, std::string_view title) override;

    const std::string& text(LabelId label) const { return texts_[index(label)]; }
    bool label3Visible() const { return label3Visible_; }
    bool timer1Enabled() const { return timer1Enabled_; }
    const std::string& caption() const { return caption_; }
    int beeps() const { return beeps_; }

    struct Message {
        std::string text;
        std::string title;
    };
    const std::vector<Message>& messages() const { return messages_; }

    static constexpr const char* kMessageWrite = "message";
    const std::vector<std::string>& writes() const { return writes_; }
    void clearWrites() { writes_.clear(); }
    // Turns the log off, for long runs that only look at the state.
    void setRecording(bool on) { recording_ = on; }

    // Runs while the result message is "open", before it is dismissed.
    std::function<void()> onResultMessage;

private:
    static std::size_t index(LabelId label) { return static_cast<std::size_t>(label); }

    std::array<std::string, 4> texts_;
    bool label3Visible_ = true;
    bool timer1Enabled_ = false;
    std::string caption_;
    int beeps_ = 0;
    std::vector<Message> messages_;
    std::vector<std::string> writes_;
    bool recording_ = true;
};

} // namespace tapspire::testing
