#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace line {

// What became of one request, or of one frame heard apart from any answer.
// Every request counted as sent lands in exactly one of Answered, NoAnswer,
// BadCrc, Exception and NotSent; NotAnAnswer counts frames, not requests.
enum class LinkEvent {
    Sent,         // a request was put on the line
    Answered,     // its answer came back, CRC good
    NoAnswer,     // nothing that answers it before the deadline
    BadCrc,       // what came back instead of its answer fails the CRC
    Exception,    // the module refused the request (exception reply)
    NotSent,      // the port took none of it
    NotAnAnswer,  // a frame that answers no request: another station's, an echo alone, one with no request waiting
};

// Turnaround in whole milliseconds. Percentiles are nearest-rank: the p-th
// percentile of n samples is the k-th smallest with k = ceil(p * n / 100), so
// every figure is a time that was measured, never an interpolation; the
// median of an even count is the lower of the two middle samples.
struct TurnaroundSummary {
    std::uint32_t min = 0;
    std::uint32_t median = 0;
    std::uint32_t p95 = 0;
    std::uint32_t max = 0;
    std::uint64_t samples = 0;
};

struct StationRow {
    std::uint8_t station = 0;  // meaningless when total is set
    std::uint64_t sent = 0;
    std::uint64_t answered = 0;
    std::uint64_t noAnswer = 0;
    std::uint64_t badCrc = 0;
    std::uint64_t exception = 0;
    std::uint64_t notSent = 0;
    std::uint64_t notAnAnswer = 0;
    std::optional<TurnaroundSummary> turnaround;  // nullopt until a turnaround was measured
    // Set only on the row of LinkStats::Total(): station 0 is the broadcast
    // address, a station like any other, so it cannot also mean "all".
    bool total = false;
};

// The line's statistics per station since the start or the last Reset.
// Turnarounds are kept as a histogram (count per millisecond value), so a day
// of traffic costs memory for each distinct value seen, not for each sample,
// and the percentiles stay exact to the millisecond.
class LinkStats {
public:
    void Count(std::uint8_t station, LinkEvent e);
    // From the request's last byte out to the reply's first byte in.
    void Turnaround(std::uint8_t station, std::uint32_t ms);

    // Every station that has anything to show, by station address.
    std::vector<StationRow> Rows() const;
    // All stations together; its turnaround figures are over all samples.
    StationRow Total() const;
    void Reset();
    bool Empty() const;

    // Distinct millisecond values held for a station: what the memory grows with.
    std::size_t HistogramSize(std::uint8_t station) const;

private:
    using Histogram = std::map<std::uint32_t, std::uint64_t>;  // ms -> samples
    struct Station {
        StationRow counts;
        Histogram turnaround;
    };

    static std::optional<TurnaroundSummary> Summarize(const Histogram& h);
    StationRow RowOf(std::uint8_t address, const Station& s) const;

    std::map<std::uint8_t, Station> stations_;
};

}  // namespace line
