#pragma once

// A sensor's own scatter: every reading of a channel off by a few tenths,
// up and down alike, new every step. Like the drift a pure function of the
// seed and the clock, so a run under a seed reads the same every time.

#include <cstdint>

namespace kv27::sim {

struct NoiseConfig {
    std::int16_t amplitudeTenths = 0;  // readings scatter over -amplitude..+amplitude
    std::uint32_t seed = 0;
};

class SensorNoise {
public:
    // A reading holds its scatter for this long, like a module that samples
    // its sensors a few times a second.
    static constexpr std::int64_t kStepMs = 100;

    explicit SensorNoise(const NoiseConfig& config) : config_(config) {}

    // The scatter of channel 1..4 at `ms` on the module's clock, in tenths.
    std::int16_t Tenths(int channel, std::int64_t ms) const;

private:
    NoiseConfig config_;
};

}  // namespace kv27::sim
