#pragma once

// Whether one channel's reading has settled: over the last window (30 s by
// default) every poll was answered with a value and the values lie within a
// spread (0.1 °C by default). A window not yet filled since the last restart,
// an error mark or a poll without an answer inside it: not stable.

#include "platform/TickCount.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace calib {

struct StabilitySettings {
    static constexpr int kDefaultWindowMs = 30'000;
    static constexpr int kDefaultSpreadTenths = 1;
    int windowMs = kDefaultWindowMs;
    int spreadTenths = kDefaultSpreadTenths;  // max - min at most this
};

struct StabilityState {
    bool stable = false;
    bool inError = false;                    // the newest poll found the error mark or no answer
    std::optional<std::int16_t> lastTenths;  // the newest value
    std::optional<double> meanTenths;        // over the window; none while it holds a failure
    std::optional<int> spreadTenths;         // max - min over the window, likewise
    // The readings' experimental standard deviation over the window and how
    // many there were: the scatter a mean still carries (its type A part).
    double stdDevTenths = 0;
    int samples = 0;
    // Since the last restart or the last stable poll, whichever came later:
    // how long the channel has waited, the largest spread a poll found
    // meanwhile, and whether a poll found the error mark or no answer.
    int unsettledMs = 0;
    std::optional<int> worstSpreadTenths;
    bool failedMeanwhile = false;
};

class Stability {
public:
    Stability() = default;
    explicit Stability(const StabilitySettings& settings) : settings_(settings) {}

    void SetSettings(const StabilitySettings& settings) { settings_ = settings; }
    const StabilitySettings& Settings() const { return settings_; }

    // Starts over at `now`: a new window has to fill before anything is stable.
    void Restart(platform::Tick now);
    // One poll's answer for this channel: a value, or none for the error mark
    // or a poll that got no answer.
    void Add(platform::Tick at, std::optional<std::int16_t> tenths);
    StabilityState State(platform::Tick now) const;

private:
    struct Sample {
        platform::Tick at;
        std::optional<std::int16_t> tenths;
    };
    void Prune(platform::Tick now) const;

    StabilitySettings settings_;
    std::optional<platform::Tick> since_;
    mutable std::deque<Sample> samples_;
    // What the polls found since the restart or the last stable poll.
    std::optional<platform::Tick> unsettledSince_;
    std::optional<int> worstSpread_;
    bool failed_ = false;
};

}  // namespace calib
