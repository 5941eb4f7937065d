#include "FakeSurface.h"

namespace tapspire::testing {

std::string labelName(LabelId label)
{
    switch (label) {
    case LabelId::Label1: return "Label1";
    case LabelId::Label2: return "Label2";
    case LabelId::Label3: return "Label3";
    case LabelId::Label4: return "Label4";
    }
    return "Label?";
}

void FakeSurface::record(std::string call)
{
    if (recording_)
        calls_.push_back(std::move(call));
}

void FakeSurface::setLabelText(LabelId label, std::string_view text)
{
    texts_[index(label)].assign(text);
    if (recording_)
        record(labelName(label) + "=" + std::string(text));
}

std::string FakeSurface::labelText(LabelId label) const
{
    return texts_[index(label)];
}

void FakeSurface::setLabel3Visible(bool visible)
{
    label3Visible_ = visible;
    record(std::string("Label3.visible=") + (visible ? "1" : "0"));
}

void FakeSurface::setTimer1Enabled(bool enabled)
{
    timer1Enabled_ = enabled;
    record(std::string("Timer1=") + (enabled ? "1" : "0"));
}

void FakeSurface::setCaption(std::string_view caption)
{
    caption_ = std::string(caption);
    record("caption=" + caption_);
}

void FakeSurface::beep()
{
    ++beeps_;
    record("beep");
}

void FakeSurface::showResultMessage(std::string_view text, std::string_view title)
{
    messages_.push_back({std::string(text), std::string(title)});
    record("message=" + std::string(text) + "|" + std::string(title));
    if (onResultMessage)
        onResultMessage();
}

} // namespace tapspire::testing
