#pragma once

// Moving temperatures for trying a trend without hardware: per channel a slow
// wave around the configured temperature with a little noise, and on request
// now and then the error mark. A pure function of the seed and the clock, so
// a test that knows both knows every reading the module can send.

#include <cstdint>

namespace kv27::sim {

struct DriftConfig {
    std::uint32_t seed = 0;
    // On average one reading in this many reports the error mark; 0: never.
    std::uint32_t errorOneIn = 0;
};

class Drift {
public:
    // Noise and error marks hold for a step of this many milliseconds.
    static constexpr std::int64_t kStepMs = 100;

    explicit Drift(const DriftConfig& config) : config_(config) {}

    // The reading of channel 1..4 at `ms` on the module's clock, in tenths,
    // moving around `base`; saturated to what the register holds.
    std::int16_t Tenths(int channel, std::int16_t base, std::int64_t ms) const;
    bool ErrorMark(int channel, std::int64_t ms) const;

private:
    std::uint64_t Hash(int channel, std::uint64_t salt, std::int64_t step) const;

    DriftConfig config_;
};

}  // namespace kv27::sim
