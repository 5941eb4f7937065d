/*
 * Counts the wait before running the optional hook, so the hook already sees itself counted.
 */
#include "FakeFrameDrawnWait.h"

namespace tapspire::testing {

void FakeFrameDrawnWait::waitUntilDrawn()
{
    ++waits_;
    if (whileDrawing)
        whileDrawing();
}

} // namespace tapspire::testing
