#include "SensorNoise.h"

#include "SeedHash.h"

namespace kv27::sim {
namespace {

// Apart from the drift's salts, so that the two never move in step.
constexpr std::uint64_t kScatterSalt = 11;

}  // namespace

std::int16_t SensorNoise::Tenths(int channel, std::int64_t ms) const {
    if (config_.amplitudeTenths <= 0) return 0;
    const std::uint64_t span = 2 * static_cast<std::uint64_t>(config_.amplitudeTenths) + 1;
    const auto pick = SeedHash(config_.seed, channel, kScatterSalt, StepOf(ms, kStepMs)) % span;
    return static_cast<std::int16_t>(static_cast<int>(pick) - config_.amplitudeTenths);
}

}  // namespace kv27::sim
