/*
 * Stores what is written to the window and, while recording is on, appends label writes and result
 * messages to one shared log, so that their relative order can be compared.
 */
#include "FakeSurface.h"

namespace tapspire::testing {

namespace {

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

} // namespace

void FakeSurface::setLabelText(LabelId label, std::string_view text)
{
    // Kept even with recording off, so the state stays right when the log is not.
    texts_[index(label)].assign(text);
    if (recording_)
        writes_.push_back(labelName(label) + "=" + std::string(text));
}

std::string FakeSurface::labelText(LabelId label) const
{
    return texts_[index(label)];
}

void FakeSurface::setLabel3Visible(bool visible)
{
    label3Visible_ = visible;
}

void FakeSurface::setTimer1Enabled(bool enabled)
{
    timer1Enabled_ = enabled;
}

void FakeSurface::setCaption(std::string_view caption)
{
    caption_ = std::string(caption);
}

void FakeSurface::beep()
{
    ++beeps_;
}

void FakeSurface::showResultMessage(std::string_view text, std::string_view title)
{
    messages_.push_back({std::string(text), std::string(title)});
    if (recording_)
        writes_.emplace_back(kMessageWrite);
    // Runs last, so the hook finds this message already stored; the test is needed because calling
    // an empty std::function throws.
    if (onResultMessage)
        onResultMessage();
}

} // namespace tapspire::testing
