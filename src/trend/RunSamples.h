#pragma once

#include "SampleStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace trend {

// The samples of one watched station. Address 0: a log of one station that
// does not say which.
struct StationSamples {
    std::uint8_t address = 0;
    SampleStore samples;
};

// Every station of a run, each with its own samples on its own times: a
// station's curves hold only what that station answered.
class RunSamples {
public:
    // A new run of these stations, each with room for `reserve` samples.
    void Reset(const std::vector<std::uint8_t>& addresses, std::size_t reserve = 0);
    void Clear() { stations_.clear(); }

    std::size_t Count() const { return stations_.size(); }
    bool Empty() const { return stations_.empty(); }
    StationSamples& At(std::size_t i) { return stations_[i]; }
    const StationSamples& At(std::size_t i) const { return stations_[i]; }
    // The station's samples; null when it is not in the run.
    const SampleStore* Find(std::uint8_t address) const;
    // Adds a station the run did not have yet (a log read back).
    StationSamples& Add(std::uint8_t address);
    std::vector<std::uint8_t> Addresses() const;
    void SortByAddress();

    // Samples of every station together (the window's counts).
    std::size_t Samples() const;
    std::size_t Missed() const;
    std::size_t Held() const;
    // The latest time any station has; 0 without samples.
    double LastSeconds() const;
    std::optional<std::pair<double, double>> ValueRange() const;

private:
    std::vector<StationSamples> stations_;
};

}  // namespace trend
