#pragma once

#include <cstddef>

// How long characters take on the wire, from the line's format. Every timing
// that depends on the line (an answer's deadline, the scan's window,
// detection's wait, the trend's shortest interval) starts from here.
namespace serial {

// The rate, and the bits of one character: start, eight data, parity when
// there is one, one or two stop bits.
struct LineFormat {
    long baud = 0;
    int bitsPerChar = 10;
};

inline constexpr int kStartAndDataBits = 9;
// Modbus fixes the silence that ends a frame at 1.75 ms above 19200 bit/s,
// where 3.5 characters get too short to tell.
inline constexpr long kFixedSilenceAboveBaud = 19200;
inline constexpr long long kFixedSilenceUs = 1750;

constexpr int CharBits(bool parity, bool twoStopBits) {
    return kStartAndDataBits + (parity ? 1 : 0) + (twoStopBits ? 2 : 1);
}

// Bits of a number of characters.
constexpr long long FrameBits(std::size_t chars, const LineFormat& format) {
    return static_cast<long long>(chars) * format.bitsPerChar;
}

// Microseconds and milliseconds of a number of characters, rounded up; 0 at
// an unknown rate.
long long WireUs(std::size_t chars, const LineFormat& format);
int WireMs(std::size_t chars, const LineFormat& format);
// The silence of 3.5 characters that ends a frame.
long long SilenceUs(const LineFormat& format);
int SilenceMs(const LineFormat& format);

}  // namespace serial
