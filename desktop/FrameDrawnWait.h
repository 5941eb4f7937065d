#pragma once

namespace tapspire {

// Waits until the display server has drawn what the program has sent it so far.
class FrameDrawnWait {
public:
    virtual ~FrameDrawnWait() = default;

    virtual void waitUntilDrawn() = 0;
};

} // namespace tapspire
