#pragma once

#include "ScanLine.h"

#include <cstddef>

// How long the scan listens for each station, from the line's format: the
// request's own time on the wire, the module's turnaround, and the silence
// that ends the request for the module (3.5 characters; Modbus fixes it at
// 1.75 ms above 19200 bit/s, where 3.5 characters get too short to tell).
namespace scan::timing {

inline constexpr int kDefaultTurnaroundMs = 15;
inline constexpr int kMinTurnaroundMs = 1;
inline constexpr int kMaxTurnaroundMs = 1000;
inline constexpr long kFixedSilenceAboveBaud = 19200;
inline constexpr int kFixedSilenceUs = 1750;

// Microseconds of a number of characters on the wire, rounded up.
long long WireUs(std::size_t chars, const LineFormat& format);
// The silence of 3.5 characters, in microseconds.
long long SilenceUs(const LineFormat& format);
// The answer window of one request, in whole milliseconds, rounded up.
int WindowMs(std::size_t requestBytes, const LineFormat& format, int turnaroundMs);
// The silence in whole milliseconds, rounded up.
int SilenceMs(const LineFormat& format);
int WireMs(std::size_t chars, const LineFormat& format);

}  // namespace scan::timing
