#pragma once

// The one source of the virtual module's chance: a hash of a seed and a few
// numbers, so that every "random" reading is a pure function of the seed and
// the clock, and a test that knows both knows what the module will say.

#include <cstdint>

namespace kv27::sim {

inline std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

inline std::uint64_t SeedHash(std::uint32_t seed, int channel, std::uint64_t salt, std::int64_t step) {
    std::uint64_t h = SplitMix(seed);
    h = SplitMix(h ^ static_cast<std::uint64_t>(channel));
    h = SplitMix(h ^ salt);
    return SplitMix(h ^ static_cast<std::uint64_t>(step));
}

// Which step of `stepMs` milliseconds a time falls in, also before zero: a
// value held for a step changes at the same instants on both sides of it.
constexpr std::int64_t StepOf(std::int64_t ms, std::int64_t stepMs) {
    return ms >= 0 ? ms / stepMs : (ms - stepMs + 1) / stepMs;
}

}  // namespace kv27::sim
