#pragma once

#include <QPointF>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tapspire {

class FramedWindows;

// Whether a window centred by its gravity is where it was asked to be once its frame is drawn,
// and what is done if not. The first look at the drawn frame decides: centred, the check ends;
// off the centre, the centre is asked for once more, and the check ends as soon as the frame
// moves, whoever moved it. A move the game did not ask for is the player's, and the player's
// move wins. Nothing is asked after a short deadline, when a player may have taken the window.
class FramedCentring {
public:
    using Clock = std::chrono::steady_clock;

    // mutter draws a frame within a few milliseconds, and was seen to take over 200 ms with the
    // processor busy; a player does not drag a window this soon after it appears.
    static constexpr std::chrono::milliseconds kDeadline{1000};
    // A frame centred by the manager lies within a pixel or two of the centre asked for (the
    // window's position is whole logical pixels, and the manager halves the frame's size); one
    // placed by the window's inside sits half a title bar, 18 px or more, off.
    static constexpr double kCentredWithin = 2.0;
    static_assert(kCentredWithin >= 1.5 && kCentredWithin < 18.0 / 2,
                  "whole-pixel rounding passes, half a title bar does not");

    FramedCentring(FramedWindows& windows, std::uint32_t window, QPointF nativeCentre, Clock::time_point start);

    // Looks at the window after an event about its placement; false once the check has ended.
    bool check(Clock::time_point now);
    // Ends the check once its deadline has passed; false once it has ended.
    bool checkDeadline(Clock::time_point now);

    bool ended() const { return ended_; }
    Clock::time_point deadline() const { return deadline_; }

private:
    bool end();

    FramedWindows& windows_;
    std::uint32_t window_;
    QPointF centre_;
    Clock::time_point deadline_;
    // Where the frame was when the centre was asked for: mutter moves the window only once the
    // frame is drawn, and until then reports it where it was.
    std::optional<QPointF> askedWhenAt_;
    bool ended_ = false;
};

} // namespace tapspire
