#include "FontNarrowing.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <utility>

namespace tapspire {

namespace {

constexpr int kNarrowest = 1;
constexpr int kFullWidth = 100;
constexpr int kWidestStretch = 4000; // the most QFont takes
static_assert(kNarrowest < kFullWidth && kFullWidth < kWidestStretch);

} // namespace

FontNarrowing::FontNarrowing(QLabel& label, QFont font, QString widest, int room)
    : label_(label)
    , font_(std::move(font))
    , widest_(std::move(widest))
    , room_(room)
{
}

void FontNarrowing::fit()
{
    search([this] { return lastWidth_ <= room_ - chrome_; });
}

void FontNarrowing::finish()
{
    search([] { return false; });
}

// Measures the face as it is. When the text fits there is nothing to search: the bounds then
// already meet.
void FontNarrowing::start()
{
    started_ = true;
    const int needed = textWidth(QFont::AnyStretch);
    if (needed <= room_)
        return;
    chrome_ = needed - QFontMetrics(font_).horizontalAdvance(widest_);
    fitting_ = kNarrowest;
    tooWide_ = kWidestStretch + 1;
    // The face's own width counts as full width; a narrow face's first guess is then too wide and
    // the measured width corrects it.
    lastStretch_ = kFullWidth;
    lastWidth_ = needed - chrome_;
}

int FontNarrowing::textWidth(int stretch)
{
    if (stretch != QFont::AnyStretch)
        font_.setStretch(stretch);
    label_.setFont(font_);
    return label_.sizeHint().width();
}

template <typename Enough>
void FontNarrowing::search(Enough enough)
{
    const QString shown = label_.text();
    label_.setText(widest_);
    if (!started_)
        start();
    // Rather than stepping one by one, each guess scales the last stretch by how far its text
    // missed the room, as a text grows in proportion to the stretch, and stays between the
    // widest stretch known to fit and the narrowest known not to.
    const int textRoom = room_ - chrome_;
    while (tooWide_ - fitting_ > 1 && !enough()) {
        const long long guess = static_cast<long long>(lastStretch_) * textRoom / std::max(1, lastWidth_);
        lastStretch_ = static_cast<int>(std::clamp<long long>(guess, fitting_ + 1, tooWide_ - 1));
        lastWidth_ = textWidth(lastStretch_) - chrome_;
        if (lastWidth_ <= textRoom)
            fitting_ = lastStretch_;
        else
            tooWide_ = lastStretch_;
    }
    if (fitting_ != QFont::AnyStretch && font_.stretch() != fitting_) {
        font_.setStretch(fitting_);
        label_.setFont(font_);
    }
    label_.setText(shown);
}

} // namespace tapspire
