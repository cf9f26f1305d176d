/*
 * Turns a character count and the line format into time on the wire, rounding up so that a
 * deadline is never short. The millisecond forms round the microsecond results up again, and a
 * baud of zero or below gives 0.
 */
#include "WireTime.h"

namespace serial {
namespace {

constexpr long long kUsPerMs = 1000;
constexpr long long kUsPerSecond = 1000 * kUsPerMs;

// Rounds up for a non-negative numerator: one 11-bit character at 9600 bit/s is 11000000/9600, so
// 1146 µs.
long long CeilDiv(long long num, long long den) { return den > 0 ? (num + den - 1) / den : 0; }

}  // namespace

long long WireUs(std::size_t chars, const LineFormat& format) {
    return CeilDiv(FrameBits(chars, format) * kUsPerSecond, format.baud);
}

int WireMs(std::size_t chars, const LineFormat& format) {
    return static_cast<int>(CeilDiv(WireUs(chars, format), kUsPerMs));
}

long long SilenceUs(const LineFormat& format) {
    // At 19200 bit/s and below, 3.5 characters of 11 bits take 4011 µs at 9600.
    if (format.baud > kFixedSilenceAboveBaud) return kFixedSilenceUs;
    // 3.5 characters: seven half characters.
    return CeilDiv(7LL * format.bitsPerChar * kUsPerSecond, 2LL * format.baud);
}

int SilenceMs(const LineFormat& format) { return static_cast<int>(CeilDiv(SilenceUs(format), kUsPerMs)); }

}  // namespace serial
