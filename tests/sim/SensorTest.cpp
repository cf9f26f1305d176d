/*
 * Checks how the virtual module forms each reported temperature: the true value, then the sensor's
 * error, then the module's offset, with saturation and channels kept in error. It also checks that
 * SensorNoise scatters readings within an amplitude, repeatably for a given seed and time, and
 * that the module applies the same scatter on its own clock. Last, it checks how the sensor
 * options parse into ModuleConfig.
 */
#include "SensorNoise.h"
#include "SimOptions.h"
#include "VirtualModule.h"

#include <gtest/gtest.h>

#include <set>

using namespace kv27;
using namespace kv27::sim;

namespace {

// The register holds 16 unsigned bits, and the cast reads them back as signed tenths. Channels are
// numbered from 1.
std::int16_t Reported(const VirtualModule& m, int channel) {
    return static_cast<std::int16_t>(m.TemperatureRegisterValue(channel));
}

// The sensor's error comes before the module's offset: the offset trims what
// the sensor gets wrong, and a channel in error stays in error.
TEST(SimSensor, ErrorComesBeforeTheOffset) {
    struct Case {
        std::int16_t temperature;
        std::int16_t sensorError;
        std::int16_t offset;
        bool inError;
        std::int16_t reported;
    };
    // The sums are simple: 250+7 gives 257, and 250+7-7 gives 250. 32760+20 would pass 32767, so
    // 32767 is reported. -2040-8 gives -2048, but -2047 is reported. A channel in error reports
    // the mark whatever the error and offset.
    const Case cases[] = {
        {250, 7, 0, false, 257},
        {250, 7, -7, false, 250},  // the offset that corrects the sensor
        {250, -3, 2, false, 249},
        {-200, 7, 0, false, -193},
        {32760, 20, 0, false, 32767},  // saturates rather than wraps
        {-2040, -8, 0, false, -2047},  // never fakes the error mark
        {250, 7, -7, true, kTemperatureErrorMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.temperature << " + " << c.sensorError << " + " << c.offset);
        ModuleConfig config;
        config.temperatures = {0, c.temperature, 0, 0};
        config.sensorErrors = {0, c.sensorError, 0, 0};
        config.offsets = {0, c.offset, 0, 0};
        config.errorChannels = {false, c.inError, false, false};
        // The clock always returns 0, and no noise is configured, so only the sums show.
        const VirtualModule m(config, [] { return std::int64_t{0}; });
        // Array index 1 is channel 2.
        EXPECT_EQ(Reported(m, 2), c.reported);
        EXPECT_EQ(Reported(m, 1), 0) << "other channels read true";
    }
}

// Scatter: within its amplitude, every value taken, held for a step, centred
// on the truth, and the same for the same seed and clock.
TEST(SimSensor, NoiseIsBoundedCentredAndRepeatable) {
    // Amplitude 2 tenths with seed 42. The value may differ from step to step but must stay within
    // -2 to 2 and stay constant inside a step.
    const NoiseConfig config{2, 42};
    const SensorNoise noise(config);
    const SensorNoise same(config);
    const SensorNoise other(NoiseConfig{2, 43});
    std::set<int> seen;
    long sum = 0;
    int differs = 0;
    constexpr int kSteps = 2000;
    for (int step = 0; step < kSteps; ++step) {
        // Sampling at the start of each step and again at its last millisecond shows that the
        // value holds for the whole step.
        const std::int64_t ms = step * SensorNoise::kStepMs;
        const int v = noise.Tenths(2, ms);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        ASSERT_EQ(v, same.Tenths(2, ms));
        ASSERT_EQ(v, noise.Tenths(2, ms + SensorNoise::kStepMs - 1)) << "held for its step";
        seen.insert(v);
        sum += v;
        if (v != other.Tenths(2, ms)) ++differs;
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    // Over 2000 steps the mean must stay within 0.1 tenth of zero.
    EXPECT_LT(std::abs(static_cast<double>(sum) / kSteps), 0.1);
    EXPECT_GT(differs, kSteps / 2) << "another seed scatters otherwise";
    // An amplitude of 0 yields 0 for any channel and time.
    EXPECT_EQ(SensorNoise(NoiseConfig{0, 42}).Tenths(1, 12345), 0);
}

TEST(SimSensor, NoiseRidesOnTheModulesClock) {
    std::int64_t now = 0;
    ModuleConfig config;
    config.temperatures = {250, 250, 250, 250};
    config.noise = NoiseConfig{1, 7};
    // The module reads the shared now, so moving now moves its clock without rebuilding the
    // module.
    const VirtualModule m(config, [&now] { return now; });
    const SensorNoise noise(*config.noise);
    // Steps of 37 ms land at varying points in the noise steps. A separate SensorNoise with the
    // same config must predict each channel's reading exactly.
    for (now = 0; now < 5000; now += 37) {
        for (int ch = 1; ch <= kChannelCount; ++ch) ASSERT_EQ(Reported(m, ch), 250 + noise.Tenths(ch, now));
    }
}

// --sensor-error takes channel=degrees pairs, either in one list or by repeating the option, and
// stores tenths: 1.25 gives 12.5, which becomes 12. --noise takes 0 to 10.0 degrees and stores
// tenths (0.1 gives 1, 10 gives 100). The seed defaults to 0, takes the full 32-bit range, and is
// refused without --noise. "--noise 0" still creates a noise setting.
TEST(SimSensor, Options) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
        std::array<std::int16_t, kChannelCount> sensorErrors;
        std::int16_t noise;  // -1: no noise
        std::uint32_t seed;
    };
    const Case cases[] = {
        {{}, "", {0, 0, 0, 0}, -1, 0},
        {{"--sensor-error", "2=0.7"}, "", {0, 7, 0, 0}, -1, 0},
        {{"--sensor-error=1=-0.3,4=1.25"}, "", {-3, 0, 0, 12}, -1, 0},  // ties to even
        {{"--sensor-error", "1=1", "--sensor-error", "3=2"}, "", {10, 0, 20, 0}, -1, 0},
        {{"--noise", "0.1"}, "", {0, 0, 0, 0}, 1, 0},
        {{"--noise", "0.2", "--noise-seed", "99"}, "", {0, 0, 0, 0}, 2, 99},
        {{"--noise-seed", "4294967295", "--noise", "10"}, "", {0, 0, 0, 0}, 100, 4294967295u},
        {{"--noise", "0"}, "", {0, 0, 0, 0}, 0, 0},
        {{"--sensor-error", "5=1"}, "bad value '5=1' for --sensor-error", {}, 0, 0},
        {{"--sensor-error", "2"}, "expected channel=degrees pairs", {}, 0, 0},
        {{"--sensor-error", "2=x"}, "bad value", {}, 0, 0},
        {{"--sensor-error", ""}, "bad value", {}, 0, 0},
        {{"--sensor-error", "2=0.7,"}, "bad value", {}, 0, 0},
        {{"--noise", "-0.1"}, "expected degrees Celsius from 0 to 10.0", {}, 0, 0},
        {{"--noise", "10.1"}, "bad value", {}, 0, 0},
        {{"--noise-seed", "1"}, "--noise-seed needs --noise", {}, 0, 0},
        {{"--noise", "0.1", "--noise-seed", "-1"}, "bad value", {}, 0, 0},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        const auto o = ParseOptions(c.args, error);
        // An empty expected error means the case must be accepted.
        ASSERT_EQ(o.has_value(), c.error.empty()) << error;
        if (!o) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(o->module.sensorErrors, c.sensorErrors);
        ASSERT_EQ(o->module.noise.has_value(), c.noise >= 0);
        if (o->module.noise) {
            EXPECT_EQ(o->module.noise->amplitudeTenths, c.noise);
            EXPECT_EQ(o->module.noise->seed, c.seed);
        }
    }
    const std::string help = HelpText();
    for (const char* usage : {"\n  --sensor-error CH=DEG,... ", "\n  --noise DEG ", "\n  --noise-seed SEED "})
        EXPECT_NE(help.find(usage), std::string::npos) << usage;
}

}  // namespace
