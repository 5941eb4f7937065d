#pragma once

#include <QStringList>

namespace tapspire {

// The families of `wanted`, in order, that an installed face answers to, by any of its names
// (a Japanese face also answers to its Japanese name). When none does, `wanted` is returned
// whole, so the toolkit still picks a face of its own.
//
// A font naming a family that is not installed is not free: before Qt moves on to the next
// family it sorts every installed face against the missing one, which costs as much as
// loading a face. Asking fontconfig first keeps that off the start-up path.
QStringList installedFamilies(const QStringList& wanted);

} // namespace tapspire
