#include "calib/Settling.h"
#include "calib/Stability.h"
#include "platform/ManualTime.h"

#include <gtest/gtest.h>

#include <vector>

using namespace calib;
using platform::ManualTime;

namespace {

constexpr int kPollMs = 1000;
constexpr std::int16_t kNone = -32768;  // in a case's readings: the poll found the error mark or no answer

struct ManualClock : ::testing::Test {
    void SetUp() override { ManualTime::enable(0xFFFF'0000u); }  // near the wrap of the tick count
    void TearDown() override { ManualTime::disable(); }
};

// Readings one poll apart, starting at the restart; the state after the last.
// A window of 5 s holds the last five polls.
TEST_F(ManualClock, StabilityTable) {
    struct Case {
        const char* what;
        StabilitySettings settings;
        std::vector<std::int16_t> readings;
        bool stable;
        std::optional<double> mean;
        std::optional<int> spread;
        bool inError;
    };
    const StabilitySettings standard;
    const StabilitySettings short5{5000, 1};
    const StabilitySettings loose5{5000, 3};
    const std::vector<std::int16_t> thirtyOne(31, 250);
    std::vector<std::int16_t> flickerFirst(31, 250);
    flickerFirst[0] = 252;  // out of the window by the last poll
    std::vector<std::int16_t> errorEarly(31, 250);
    errorEarly[10] = kNone;
    const Case cases[] = {
        {"the window not yet filled", standard, std::vector<std::int16_t>(30, 250), false, 250.0, 0, false},
        {"filled and steady", standard, thirtyOne, true, 250.0, 0, false},
        {"an old flicker has left the window", standard, flickerFirst, true, 250.0, 0, false},
        {"an error in the window", standard, errorEarly, false, std::nullopt, std::nullopt, false},
        {"spread of a tenth", short5, {250, 251, 250, 251, 250, 251}, true, 250.6, 1, false},
        {"spread of two tenths", short5, {250, 251, 252, 251, 250, 251}, false, 251.0, 2, false},
        {"a looser spread", loose5, {250, 251, 252, 253, 250, 251}, true, 251.4, 3, false},
        {"negative", short5, {-200, -201, -200, -201, -200, -200}, true, -200.4, 1, false},
        {"the newest poll failed", short5, {250, 250, 250, 250, 250, kNone}, false, std::nullopt, std::nullopt, true},
        {"never answered", short5, {kNone, kNone, kNone, kNone, kNone, kNone}, false, std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stability s(c.settings);
        s.Restart(ManualTime::now());
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            if (i) ManualTime::advance(kPollMs);
            const std::int16_t r = c.readings[i];
            s.Add(ManualTime::now(), r == kNone ? std::nullopt : std::optional<std::int16_t>(r));
        }
        const StabilityState state = s.State(ManualTime::now());
        EXPECT_EQ(state.stable, c.stable);
        EXPECT_EQ(state.inError, c.inError);
        ASSERT_EQ(state.meanTenths.has_value(), c.mean.has_value());
        if (c.mean) {
            EXPECT_NEAR(*state.meanTenths, *c.mean, 1e-9);
        }
        EXPECT_EQ(state.spreadTenths, c.spread);
        ManualTime::advance(kPollMs);
    }
}

// Answers that stop leave nothing to judge once their window has passed,
// and a restart (after a write) forgets everything before it.
TEST_F(ManualClock, SilenceAndRestart) {
    Stability s(StabilitySettings{5000, 1});
    s.Restart(ManualTime::now());
    for (int i = 0; i <= 5; ++i) {
        if (i) ManualTime::advance(kPollMs);
        s.Add(ManualTime::now(), 250);
    }
    EXPECT_TRUE(s.State(ManualTime::now()).stable);
    ManualTime::advance(5001);
    EXPECT_FALSE(s.State(ManualTime::now()).stable) << "nothing heard for a whole window";
    EXPECT_FALSE(s.State(ManualTime::now()).meanTenths.has_value());

    s.Restart(ManualTime::now());
    s.Add(ManualTime::now(), 240);
    ManualTime::advance(4999);
    s.Add(ManualTime::now(), 240);
    EXPECT_FALSE(s.State(ManualTime::now()).stable) << "a new window is not full yet";
    EXPECT_DOUBLE_EQ(*s.State(ManualTime::now()).meanTenths, 240.0);
    ManualTime::advance(1);
    EXPECT_TRUE(s.State(ManualTime::now()).stable);

    // Settings changed on the way take effect at the next look.
    s.SetSettings(StabilitySettings{30000, 1});
    EXPECT_FALSE(s.State(ManualTime::now()).stable);
}

// What a waiting channel is told: its spread against the limit every poll,
// and once it has waited three windows (counted from the restart or its last
// stable poll) what keeps it from settling. A window of 5 s, a limit of 0.1.
TEST_F(ManualClock, WhatKeepsAChannelWaiting) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> readings;  // one poll a second from the restart
        const char* spread;                  // against the limit after the last poll
        int unsettledMs;
        bool stuck;
        const char* says;  // a piece of the stuck text; empty: not stuck
    };
    std::vector<std::int16_t> noisy;  // scatters over two tenths
    for (int i = 0; i < 16; ++i) noisy.push_back(i % 2 ? 252 : 250);
    std::vector<std::int16_t> settledThenNoisy(6, 250);  // stable at the sixth poll (5 s)
    for (int i = 0; i < 15; ++i) settledThenNoisy.push_back(i % 2 ? 250 : 253);
    const std::vector<std::int16_t> failing(16, kNone);
    // clang-format off
    const Case cases[] = {
        {"steady", std::vector<std::int16_t>(16, 250), "0.00 ≤ 0.10", 0, false, ""},
        {"filling", {250, 251, 250}, "0.10 ≤ 0.10", 2000, false, ""},
        {"noisy for just under three windows", {noisy.begin(), noisy.begin() + 15}, "0.20 > 0.10", 14000, false, ""},
        {"noisy for three windows", noisy, "0.20 > 0.10", 15000, true, "波动达到 0.20 °C, 超过最大波动 0.10 °C"},
        {"noisy since its last stable poll", {settledThenNoisy.begin(), settledThenNoisy.end() - 1}, "0.30 > 0.10",
         14000, false, ""},
        {"noisy for three windows since", settledThenNoisy, "0.30 > 0.10", 15000, true, "至少 0.30 °C"},
        {"errors", failing, "", 15000, true, "错误标记或无应答"},
    };
    // clang-format on
    const StabilitySettings settings{5000, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stability s(settings);
        s.Restart(ManualTime::now());
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            if (i) ManualTime::advance(kPollMs);
            const std::int16_t r = c.readings[i];
            s.Add(ManualTime::now(), r == kNone ? std::nullopt : std::optional<std::int16_t>(r));
        }
        const StabilityState state = s.State(ManualTime::now());
        EXPECT_EQ(SpreadAgainstLimit(state, settings), QString::fromUtf8(c.spread));
        EXPECT_EQ(state.unsettledMs, c.unsettledMs);
        EXPECT_EQ(Stuck(state, settings), c.stuck);
        if (c.stuck) {
            const QString text = StuckText(1, state, settings);
            EXPECT_TRUE(text.startsWith(QString::fromUtf8("通道2 已等待 3 个稳定窗口 (每个 5 秒) 仍未稳定")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        }
        ManualTime::advance(kPollMs);
    }
}

}  // namespace
