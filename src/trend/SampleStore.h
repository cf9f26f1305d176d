#pragma once

#include "protocol/RegisterMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace trend {

inline constexpr int kChannels = kv27::kChannelCount;

// One poll's readings in tenths of a degree; nullopt is a gap (the error
// mark, or no valid reply at all).
using Readings = std::array<std::optional<std::int16_t>, kChannels>;

// What the legend shows for one channel since the start.
struct ChannelStats {
    std::optional<double> last;  // °C; nullopt when the newest sample is a gap
    double min = 0;
    double max = 0;
    double mean = 0;
    std::size_t valid = 0;  // samples with a value; min, max and mean mean nothing at 0
    std::size_t gaps = 0;
};

// Every sample of a run, held column-wise so that a chart can draw straight
// from it: times in seconds since the start, values in °C with NaN for a gap
// (a chart breaks its line at NaN instead of drawing a zero).
class SampleStore {
public:
    void Clear();
    void Reserve(std::size_t samples);
    void Append(double seconds, const Readings& readings);
    // A poll that got no valid reply: a gap on every channel, and counted.
    void AppendMissed(double seconds);
    // A poll that was not made because another user held the line (a scan,
    // detection): a gap on every channel, counted apart from the missed.
    void AppendHeld(double seconds);

    std::size_t Size() const { return times_.size(); }
    std::size_t Missed() const { return missed_; }
    std::size_t Held() const { return held_; }
    const std::vector<double>& Times() const { return times_; }
    const std::vector<double>& Values(int channel) const { return values_[Index(channel)]; }
    const ChannelStats& Stats(int channel) const { return stats_[Index(channel)]; }
    // The range of every value held, for a whole-run view; nullopt without any.
    std::optional<std::pair<double, double>> ValueRange() const;

    static double Celsius(std::int16_t tenths) { return tenths / 10.0; }

private:
    static std::size_t Index(int channel) { return static_cast<std::size_t>(channel - 1); }

    std::vector<double> times_;
    std::array<std::vector<double>, kChannels> values_;
    std::array<ChannelStats, kChannels> stats_{};
    std::array<double, kChannels> sums_{};
    std::size_t missed_ = 0;
    std::size_t held_ = 0;
};

}  // namespace trend
