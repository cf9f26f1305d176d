#include "ScanTiming.h"

namespace scan::timing {

int WindowMs(std::size_t requestBytes, const LineFormat& format, int turnaroundMs) {
    constexpr long long kUsPerMs = 1000;
    const long long us = serial::WireUs(requestBytes, format) + turnaroundMs * kUsPerMs + serial::SilenceUs(format);
    return static_cast<int>((us + kUsPerMs - 1) / kUsPerMs);
}

}  // namespace scan::timing
