/*
 * Ignores the window id: one frame and one request list serve every caller, and a request leaves
 * the frame where it was.
 */
#include "FakeFramedWindows.h"

namespace tapspire::testing {

std::optional<QPointF> FakeFramedWindows::frameCentre(std::uint32_t /*window*/) const
{
    return frame;
}

void FakeFramedWindows::requestCentredPosition(std::uint32_t /*window*/, QPointF nativeCentre)
{
    requests.append(nativeCentre);
}

} // namespace tapspire::testing
