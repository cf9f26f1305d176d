/*
 * Appends one poll at a time to a time column and one value column per channel, updating each
 * channel's last, min, max, mean and counts as it goes so nothing is rescanned; missed and held
 * polls are all-gap rows counted apart.
 */
#include "SampleStore.h"

#include <algorithm>
#include <limits>

namespace trend {
namespace {
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
}

void SampleStore::Clear() {
    times_.clear();
    for (auto& v : values_) v.clear();
    stats_ = {};
    sums_ = {};
    missed_ = 0;
    held_ = 0;
}

void SampleStore::Reserve(std::size_t samples) {
    times_.reserve(samples);
    for (auto& v : values_) v.reserve(samples);
}

void SampleStore::Append(double seconds, const Readings& readings) {
    times_.push_back(seconds);
    for (std::size_t i = 0; i < values_.size(); ++i) {
        ChannelStats& s = stats_[i];
        const std::optional<std::int16_t>& r = readings[i];
        // No reply and the error mark both become a gap: NaN in the column, no last value and one
        // more gap, while min, max and mean keep their earlier figures.
        if (!r || kv27::IsTemperatureError(*r)) {
            values_[i].push_back(kGap);
            s.last.reset();
            ++s.gaps;
            continue;
        }
        const double c = Celsius(*r);
        values_[i].push_back(c);
        s.last = c;
        // While valid is 0 the value seeds min and max, since the stored 0 would otherwise win.
        s.min = s.valid ? std::min(s.min, c) : c;
        s.max = s.valid ? std::max(s.max, c) : c;
        ++s.valid;
        sums_[i] += c;
        s.mean = sums_[i] / static_cast<double>(s.valid);
    }
}

void SampleStore::AppendMissed(double seconds) {
    ++missed_;
    Append(seconds, Readings{});
}

void SampleStore::AppendHeld(double seconds) {
    ++held_;
    Append(seconds, Readings{});
}

std::optional<std::pair<double, double>> SampleStore::ValueRange() const {
    std::optional<std::pair<double, double>> range;
    for (const ChannelStats& s : stats_) {
        if (!s.valid) continue;
        if (!range) range = std::pair{s.min, s.max};
        range->first = std::min(range->first, s.min);
        range->second = std::max(range->second, s.max);
    }
    return range;
}

}  // namespace trend
