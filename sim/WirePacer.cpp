#include "WirePacer.h"

#include <algorithm>

namespace kv27::sim {
namespace {

constexpr std::int64_t kUsPerMs = 1000;

}  // namespace

WirePacer::WirePacer(Clock clock, int turnaroundMs)
    : clock_(std::move(clock)), turnaroundUs_(static_cast<std::int64_t>(turnaroundMs) * kUsPerMs) {}

std::int64_t WirePacer::Heard(std::size_t count) {
    // Bytes that arrive while earlier ones are still passing queue behind them;
    // after a pause they start afresh from now.
    const std::int64_t start = std::max(busyUntilUs_, clock_());
    busyUntilUs_ = start + serial::WireUs(count, format_);
    return busyUntilUs_;
}

std::int64_t WirePacer::ByteDoneUs(std::int64_t startUs, std::size_t index) const {
    return startUs + serial::WireUs(index + 1, format_);
}

std::int64_t WirePacer::UsUntil(std::int64_t atUs) const { return std::max<std::int64_t>(0, atUs - clock_()); }

}  // namespace kv27::sim
