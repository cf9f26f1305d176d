/*
 * Maps a start tick and interval onto numbered poll slots and back, taking elapsed time as an
 * unsigned tick difference so a wrapped counter still counts forward; the free functions pick the
 * interval from a line's cycle time.
 */
#include "PollSchedule.h"

#include <algorithm>

namespace trend {
namespace {
constexpr int kIntervalStepMs = 100;
}

PollSchedule::PollSchedule(platform::Tick start, int intervalMs)
    : start_(start), intervalMs_(std::max(intervalMs, 1)) {}

platform::Tick PollSchedule::SlotTick(std::uint64_t slot) const {
    return static_cast<platform::Tick>(start_ + slot * static_cast<std::uint64_t>(intervalMs_));
}

std::uint64_t PollSchedule::SlotAt(platform::Tick now) const {
    // Unsigned subtraction: the tick counter may wrap during a long run.
    const platform::Tick elapsed = now - start_;
    return elapsed / static_cast<std::uint64_t>(intervalMs_);
}

int PollSchedule::MsUntil(std::uint64_t slot, platform::Tick now) const {
    const std::uint64_t elapsed = static_cast<platform::Tick>(now - start_);
    const std::uint64_t due = slot * static_cast<std::uint64_t>(intervalMs_);
    return due > elapsed ? static_cast<int>(due - elapsed) : 0;
}

double PollSchedule::Seconds(std::uint64_t slot) const { return static_cast<double>(slot) * intervalMs_ / 1000.0; }

IntervalChoice ChooseInterval(int requestedMs, int cycleMs) {
    // Rounds the cycle up to a 100 ms step: a cycle of 250 gives (250+99)/100*100 = 300, so a
    // request of 200 becomes 300 with raised set.
    const int minimum = (std::max(cycleMs, 1) + kIntervalStepMs - 1) / kIntervalStepMs * kIntervalStepMs;
    if (requestedMs < minimum) return {minimum, true, minimum};
    return {requestedMs, false, minimum};
}

int RoundMs(int cycleMs, std::size_t stations) {
    return cycleMs * static_cast<int>(std::max<std::size_t>(stations, 1));
}

}  // namespace trend
