#pragma once

#include "serial/WireTime.h"

#include <cstddef>

// How long the scan listens for each station, from the line's format: the
// request's own time on the wire, the module's turnaround, and the silence
// that ends the request for the module.
namespace scan {
using serial::LineFormat;
}

namespace scan::timing {

inline constexpr int kDefaultTurnaroundMs = 15;
inline constexpr int kMinTurnaroundMs = 1;
inline constexpr int kMaxTurnaroundMs = 1000;

// The answer window of one request, in whole milliseconds, rounded up.
int WindowMs(std::size_t requestBytes, const LineFormat& format, int turnaroundMs);

}  // namespace scan::timing
