#include "ScanTiming.h"

namespace scan::timing {
namespace {

constexpr long long kUsPerMs = 1000;
constexpr long long kUsPerSecond = 1000 * kUsPerMs;

long long CeilDiv(long long num, long long den) { return den > 0 ? (num + den - 1) / den : 0; }

int CeilMs(long long us) { return static_cast<int>(CeilDiv(us, kUsPerMs)); }

}  // namespace

long long WireUs(std::size_t chars, const LineFormat& format) {
    return CeilDiv(static_cast<long long>(chars) * format.bitsPerChar * kUsPerSecond, format.baud);
}

long long SilenceUs(const LineFormat& format) {
    if (format.baud > kFixedSilenceAboveBaud) return kFixedSilenceUs;
    // 3.5 characters: seven half characters.
    return CeilDiv(7LL * format.bitsPerChar * kUsPerSecond, 2LL * format.baud);
}

int WindowMs(std::size_t requestBytes, const LineFormat& format, int turnaroundMs) {
    return CeilMs(WireUs(requestBytes, format) + turnaroundMs * kUsPerMs + SilenceUs(format));
}

int SilenceMs(const LineFormat& format) { return CeilMs(SilenceUs(format)); }

int WireMs(std::size_t chars, const LineFormat& format) { return CeilMs(WireUs(chars, format)); }

}  // namespace scan::timing
