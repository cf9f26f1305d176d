/*
 * Gives each channel a reading that is a sine wave around the base plus noise that changes every
 * kStepMs, and decides when a reading shows the error mark instead. Each random choice is SeedHash
 * over the seed, the channel, a salt and a time step, so equal seed and time give equal readings.
 */
#include "Drift.h"

#include "RegisterMap.h"
#include "SeedHash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kv27::sim {
namespace {

struct Wave {
    double periodMs;
    double amplitudeTenths;
};
// Slow enough to look like a probe settling, different per channel.
constexpr std::array<Wave, kChannelCount> kWaves = {{{60'000, 20}, {90'000, 50}, {150'000, 10}, {240'000, 30}}};
constexpr int kNoiseTenths = 2;  // the noise spans -2..+2 tenths
constexpr std::uint64_t kPhaseSalt = 1;
constexpr std::uint64_t kNoiseSalt = 2;
constexpr std::uint64_t kErrorSalt = 3;

std::int64_t Step(std::int64_t ms) { return StepOf(ms, Drift::kStepMs); }

}  // namespace

std::uint64_t Drift::Hash(int channel, std::uint64_t salt, std::int64_t step) const {
    return SeedHash(config_.seed, channel, salt, step);
}

std::int16_t Drift::Tenths(int channel, std::int16_t base, std::int64_t ms) const {
    if (channel < 1 || channel > kChannelCount) return base;
    const Wave& w = kWaves[static_cast<std::size_t>(channel - 1)];
    // Fixed per seed and channel (step 0): the wave starts at one of 1000 fractions of its period.
    const double phase = static_cast<double>(Hash(channel, kPhaseSalt, 0) % 1000) / 1000.0;
    const double angle = 2 * std::numbers::pi * (static_cast<double>(ms) / w.periodMs + phase);
    // The hash modulo 5 gives 0..4; minus 2 gives -2..+2.
    const int noise = static_cast<int>(Hash(channel, kNoiseSalt, Step(ms)) % (2 * kNoiseTenths + 1)) - kNoiseTenths;
    const long v = std::lround(base + w.amplitudeTenths * std::sin(angle)) + noise;
    // The error mark itself is never reached by moving: it means a fault.
    return static_cast<std::int16_t>(std::clamp<long>(v, kTemperatureErrorMark + 1, 32767));
}

bool Drift::ErrorMark(int channel, std::int64_t ms) const {
    // errorOneIn 0 is tested first, so the modulo never divides by zero.
    return config_.errorOneIn > 0 && Hash(channel, kErrorSalt, Step(ms)) % config_.errorOneIn == 0;
}

}  // namespace kv27::sim
