/*
 * Keeps one SampleStore per station in a vector in the order given, looked up by a linear search
 * on address, and sums or merges their counts, newest time and value range for the window; Reset
 * starts a run from an address list, while Add appends stations one by one.
 */
#include "RunSamples.h"

#include <algorithm>

namespace trend {

void RunSamples::Reset(const std::vector<std::uint8_t>& addresses, std::size_t reserve) {
    stations_.clear();
    stations_.reserve(addresses.size());
    for (std::uint8_t a : addresses) {
        StationSamples& s = stations_.emplace_back();
        s.address = a;
        // With reserve 0 the stores are left as they are; otherwise each gets room for that many
        // times and values per channel.
        if (reserve) s.samples.Reserve(reserve);
    }
}

const SampleStore* RunSamples::Find(std::uint8_t address) const {
    for (const StationSamples& s : stations_)
        if (s.address == address) return &s.samples;
    return nullptr;
}

StationSamples& RunSamples::Add(std::uint8_t address) {
    StationSamples& s = stations_.emplace_back();
    s.address = address;
    return s;
}

std::vector<std::uint8_t> RunSamples::Addresses() const {
    std::vector<std::uint8_t> out;
    for (const StationSamples& s : stations_) out.push_back(s.address);
    return out;
}

void RunSamples::SortByAddress() {
    // Stable, so stations with equal addresses keep their relative order.
    std::stable_sort(stations_.begin(), stations_.end(),
                     [](const StationSamples& a, const StationSamples& b) { return a.address < b.address; });
}

std::size_t RunSamples::Samples() const {
    std::size_t n = 0;
    for (const StationSamples& s : stations_) n += s.samples.Size();
    return n;
}

std::size_t RunSamples::Missed() const {
    std::size_t n = 0;
    for (const StationSamples& s : stations_) n += s.samples.Missed();
    return n;
}

std::size_t RunSamples::Held() const {
    std::size_t n = 0;
    for (const StationSamples& s : stations_) n += s.samples.Held();
    return n;
}

double RunSamples::LastSeconds() const {
    double last = 0;
    for (const StationSamples& s : stations_)
        if (s.samples.Size()) last = std::max(last, s.samples.Times().back());
    return last;
}

std::optional<std::pair<double, double>> RunSamples::ValueRange() const {
    std::optional<std::pair<double, double>> range;
    for (const StationSamples& s : stations_) {
        const auto r = s.samples.ValueRange();
        if (!r) continue;
        // The first station with values seeds the range, so the min and max below leave it
        // unchanged for that station.
        if (!range) range = r;
        range->first = std::min(range->first, r->first);
        range->second = std::max(range->second, r->second);
    }
    return range;
}

}  // namespace trend
