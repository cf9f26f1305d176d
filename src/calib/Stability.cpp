/*
 * Judges whether one channel's readings have settled over a sliding time window. Add appends each
 * poll and, until a stable result, gathers the worst spread and whether any poll failed. State
 * prunes old samples, computes mean, spread and deviation, and calls the channel stable once a
 * whole window has passed since the first sample or restart and the spread is within the limit.
 */
#include "Stability.h"

#include <algorithm>
#include <cmath>

namespace calib {

void Stability::Restart(platform::Tick now) {
    since_ = now;
    samples_.clear();
    unsettledSince_ = now;
    worstSpread_.reset();
    failed_ = false;
}

void Stability::Add(platform::Tick at, std::optional<std::int16_t> tenths) {
    if (!since_) since_ = at;
    if (!unsettledSince_) unsettledSince_ = at;
    samples_.push_back({at, tenths});
    // State is asked at the sample's own time, so the new sample counts; a stable answer clears
    // what the unsettled period gathered.
    const StabilityState now = State(at);
    if (now.stable) {
        unsettledSince_ = at;
        worstSpread_.reset();
        failed_ = false;
        return;
    }
    if (!tenths) failed_ = true;
    // A failed poll leaves no spread, so it only sets failed_ and the worst spread stays as it
    // was.
    if (now.spreadTenths) worstSpread_ = std::max(worstSpread_.value_or(0), *now.spreadTenths);
}

void Stability::Prune(platform::Tick now) const {
    // Tick differences, not absolute values: the tick count wraps.
    const auto window = static_cast<platform::Tick>(settings_.windowMs);
    while (!samples_.empty() && static_cast<platform::Tick>(now - samples_.front().at) >= window) samples_.pop_front();
}

StabilityState Stability::State(platform::Tick now) const {
    Prune(now);
    StabilityState s;
    s.worstSpreadTenths = worstSpread_;
    s.failedMeanwhile = failed_;
    if (unsettledSince_) s.unsettledMs = static_cast<int>(static_cast<platform::Tick>(now - *unsettledSince_));
    if (samples_.empty()) return s;
    s.lastTenths = samples_.back().tenths;
    s.inError = !s.lastTenths;
    int low = 0;
    int high = 0;
    long long sum = 0;
    long long squares = 0;
    int count = 0;
    for (const Sample& sample : samples_) {
        // One failed sample anywhere in the window leaves mean, spread and stable unset until the
        // window ages it out.
        if (!sample.tenths) return s;
        low = count ? std::min<int>(low, *sample.tenths) : *sample.tenths;
        high = count ? std::max<int>(high, *sample.tenths) : *sample.tenths;
        sum += *sample.tenths;
        squares += static_cast<long long>(*sample.tenths) * *sample.tenths;
        ++count;
    }
    s.meanTenths = static_cast<double>(sum) / count;
    s.samples = count;
    // Sums of whole tenths are exact, so the difference of squares loses nothing.
    if (count > 1)
        s.stdDevTenths = std::sqrt(std::max(0.0, static_cast<double>(squares * count - sum * sum)) /
                                   (static_cast<double>(count) * (count - 1)));
    s.spreadTenths = high - low;
    const bool filled =
        since_ && static_cast<platform::Tick>(now - *since_) >= static_cast<platform::Tick>(settings_.windowMs);
    s.stable = filled && *s.spreadTenths <= settings_.spreadTenths;
    if (s.stable) {
        s.unsettledMs = 0;
        s.worstSpreadTenths.reset();
        s.failedMeanwhile = false;
    }
    return s;
}

}  // namespace calib
