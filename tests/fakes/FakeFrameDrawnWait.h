#pragma once

#include "FrameDrawnWait.h"

#include <functional>

namespace tapspire::testing {

// A display server that has drawn everything by the time it is asked, after running
// `whileDrawing` (which may, say, move a fake clock on by the time the drawing takes).
class FakeFrameDrawnWait final : public FrameDrawnWait {
public:
    void waitUntilDrawn() override;

    int waits() const { return waits_; }

    std::function<void()> whileDrawing;

private:
    int waits_ = 0;
};

} // namespace tapspire::testing
