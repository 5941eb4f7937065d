#pragma once

#include "FramedWindows.h"

#include <QList>
#include <QPointF>

#include <optional>

namespace tapspire::testing {

// One window's frame as a window manager would report it: nowhere until framed, then wherever
// the test puts it. Requests for the centre are only recorded; the test decides whether and how
// the manager answers them.
class FakeFramedWindows final : public FramedWindows {
public:
    std::optional<QPointF> frameCentre(std::uint32_t window) const override;
    void requestCentredPosition(std::uint32_t window, QPointF nativeCentre) override;

    std::optional<QPointF> frame;
    QList<QPointF> requests;
};

} // namespace tapspire::testing
