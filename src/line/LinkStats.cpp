/*
 * Keeps per-station counters and turnaround histograms in ordered maps keyed by station address,
 * filled by Count and Turnaround. Rows and Total build report rows on demand. Each histogram is
 * summarized into min, max, median and 95th percentile by walking its counts in ascending
 * millisecond order.
 */
#include "LinkStats.h"

namespace line {
namespace {

constexpr std::uint64_t kMedianPercent = 50;
constexpr std::uint64_t kP95Percent = 95;
constexpr std::uint64_t kWhole = 100;

// ceil(percent * n / 100) without forming percent * n, which a long enough
// run could overflow.
std::uint64_t NearestRank(std::uint64_t percent, std::uint64_t n) {
    // With n = 250 and percent = 95 this gives 95*2 + (95*50 + 99)/100 = 190 + 48 = 238, the same
    // as ceil(237.5).
    return percent * (n / kWhole) + (percent * (n % kWhole) + kWhole - 1) / kWhole;
}

// The value of the rank-th smallest sample (1-based); the histogram holds at
// least rank samples.
std::uint32_t ValueAtRank(const std::map<std::uint32_t, std::uint64_t>& h, std::uint64_t rank) {
    std::uint64_t seen = 0;
    // Accumulates counts in ascending millisecond order until the running total reaches the rank.
    for (const auto& [ms, count] : h) {
        seen += count;
        if (seen >= rank) return ms;
    }
    // Reached only if the histogram holds fewer than rank samples.
    return h.rbegin()->first;
}

void Add(StationRow& to, const StationRow& from) {
    to.sent += from.sent;
    to.answered += from.answered;
    to.noAnswer += from.noAnswer;
    to.badCrc += from.badCrc;
    to.exception += from.exception;
    to.notSent += from.notSent;
    to.notAnAnswer += from.notAnAnswer;
}

}  // namespace

void LinkStats::Count(std::uint8_t station, LinkEvent e) {
    // operator[] creates a station on its first event, so Rows lists only stations with something
    // recorded.
    StationRow& row = stations_[station].counts;
    switch (e) {
        case LinkEvent::Sent: ++row.sent; break;
        case LinkEvent::Answered: ++row.answered; break;
        case LinkEvent::NoAnswer: ++row.noAnswer; break;
        case LinkEvent::BadCrc: ++row.badCrc; break;
        case LinkEvent::Exception: ++row.exception; break;
        case LinkEvent::NotSent: ++row.notSent; break;
        case LinkEvent::NotAnAnswer: ++row.notAnAnswer; break;
    }
}

void LinkStats::Turnaround(std::uint8_t station, std::uint32_t ms) { ++stations_[station].turnaround[ms]; }

std::optional<TurnaroundSummary> LinkStats::Summarize(const Histogram& h) {
    if (h.empty()) return std::nullopt;
    TurnaroundSummary s;
    for (const auto& entry : h) s.samples += entry.second;
    s.min = h.begin()->first;
    s.max = h.rbegin()->first;
    // With 4 samples at 10, 12, 15 and 20 ms, rank ceil(2) = 2 gives a median of 12, the lower
    // middle value.
    s.median = ValueAtRank(h, NearestRank(kMedianPercent, s.samples));
    s.p95 = ValueAtRank(h, NearestRank(kP95Percent, s.samples));
    return s;
}

StationRow LinkStats::RowOf(std::uint8_t address, const Station& s) const {
    StationRow row = s.counts;
    row.station = address;
    row.turnaround = Summarize(s.turnaround);
    return row;
}

std::vector<StationRow> LinkStats::Rows() const {
    std::vector<StationRow> rows;
    rows.reserve(stations_.size());
    for (const auto& [address, s] : stations_) rows.push_back(RowOf(address, s));
    return rows;
}

StationRow LinkStats::Total() const {
    StationRow total;
    total.total = true;
    Histogram all;
    for (const auto& [address, s] : stations_) {
        Add(total, s.counts);
        // All stations' histograms merge into one, so the total's percentiles are over every
        // sample rather than combinations of per-station figures.
        for (const auto& [ms, count] : s.turnaround) all[ms] += count;
    }
    total.turnaround = Summarize(all);
    return total;
}

void LinkStats::Reset() { stations_.clear(); }

bool LinkStats::Empty() const { return stations_.empty(); }

std::size_t LinkStats::HistogramSize(std::uint8_t station) const {
    const auto it = stations_.find(station);
    return it == stations_.end() ? 0 : it->second.turnaround.size();
}

}  // namespace line
