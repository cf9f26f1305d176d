// A sensor with a gain error, and a bath whose temperature the test sets
// while the module runs: what a calibration at several points needs.

#include "SimOptions.h"
#include "VirtualModule.h"

#include <gtest/gtest.h>

using namespace kv27;
using namespace kv27::sim;

namespace {

std::int16_t Reported(const VirtualModule& m, int channel) {
    return static_cast<std::int16_t>(m.TemperatureRegisterValue(channel));
}

// reading = bath × (1 + gain) + sensor error + offset, to the nearest tenth.
TEST(SimBath, GainScalesTheTemperatureBeforeErrorAndOffset) {
    struct Case {
        std::int16_t bath;
        std::int32_t gainPpm;
        std::int16_t sensorError;
        std::int16_t offset;
        std::int16_t reported;
    };
    const Case cases[] = {
        {0, 5000, 0, 0, 0},         // no gain shows at 0 °C
        {500, 5000, 0, 0, 503},     // 50 °C × 1.005 = 50.25, to the nearest tenth away from zero
        {1000, 5000, 0, 0, 1005},   // 100.5
        {1000, 5000, 0, -5, 1000},  // an offset puts it right at one temperature only ...
        {0, 5000, 0, -5, -5},       // ... and wrong at another
        {-200, 5000, 0, 0, -201},   // below zero the gain reads lower
        {1000, -2000, 3, 0, 1001},  // a negative gain with a sensor error
        {250, 0, 7, -7, 250},       // no gain: as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bath << " gain " << c.gainPpm << " ppm");
        ModuleConfig config;
        config.gainPpm = {0, c.gainPpm, 0, 0};
        config.sensorErrors = {0, c.sensorError, 0, 0};
        config.offsets = {0, c.offset, 0, 0};
        VirtualModule m(config, [] { return std::int64_t{0}; });
        m.SetBath(c.bath);
        EXPECT_EQ(Reported(m, 2), c.reported);
        EXPECT_EQ(Reported(m, 1), c.bath) << "a channel without gain reads the bath";
    }
}

TEST(SimBath, Options) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
        std::array<std::int32_t, kChannelCount> gainPpm;
        std::optional<std::int16_t> bath;
    };
    const Case cases[] = {
        {{}, "", {0, 0, 0, 0}, std::nullopt},
        {{"--gain", "2=0.5"}, "", {0, 5000, 0, 0}, std::nullopt},
        {{"--gain=1=-0.25,4=10"}, "", {-2500, 0, 0, 100000}, std::nullopt},
        {{"--bath", "0"}, "", {0, 0, 0, 0}, 0},
        {{"--bath", "37.5", "--gain", "3=1"}, "", {0, 0, 10000, 0}, 375},
        {{"--gain", "5=1"}, "bad value '5=1' for --gain", {}, std::nullopt},
        {{"--gain", "2=10.5"}, "expected channel=percent pairs", {}, std::nullopt},
        {{"--gain", "2"}, "bad value", {}, std::nullopt},
        {{"--gain", ""}, "bad value", {}, std::nullopt},
        {{"--bath", "x"}, "bad value 'x' for --bath", {}, std::nullopt},
        {{"--bath", "20", "--temps", "1,2,3,4"}, "--bath and --temps cannot go together", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        const auto o = ParseOptions(c.args, error);
        ASSERT_EQ(o.has_value(), c.error.empty()) << error;
        if (!o) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(o->module.gainPpm, c.gainPpm);
        EXPECT_EQ(o->bath, c.bath);
        if (c.bath) {
            EXPECT_EQ(o->module.temperatures, (std::array<std::int16_t, 4>{*c.bath, *c.bath, *c.bath, *c.bath}));
            // Every station in the one bath.
            for (const ModuleConfig& m : StationConfigs(*o, 1)) EXPECT_EQ(m.temperatures[3], *c.bath);
        }
    }
}

TEST(SimBath, Lines) {
    EXPECT_EQ(ParseBathLine("50"), 500);
    EXPECT_EQ(ParseBathLine(" 49.9\r"), 499);
    EXPECT_EQ(ParseBathLine("-20.5"), -205);
    EXPECT_EQ(ParseBathLine(""), std::nullopt);
    EXPECT_EQ(ParseBathLine("fifty"), std::nullopt);
    EXPECT_EQ(ParseBathLine("50 60"), std::nullopt);
}

}  // namespace
