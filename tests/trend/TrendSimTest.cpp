// A watch against kv27-sim with moving temperatures: its model under the
// manual clock, where every sample must be exactly the reading the module
// sent at the moment it was polled, however busy the machine; and the real
// program on a pseudo-terminal in real time, several stations on one line.
#include "Drift.h"
#include "EventLoop.h"
#include "SimLibrary.h"
#include "SimProcess.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/ManualTime.h"
#include "trend/LogReader.h"
#include "trend/TrendWatch.h"
#include "trend/view/TrendChart.h"
#include "platform/Timer.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <qcustomplot.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

#include <map>
#include <cmath>

namespace {

using platform::ManualTime;

constexpr int kCom = 3;
constexpr int kBaud = 115200;
constexpr std::uint32_t kSeed = 7;
constexpr std::uint32_t kErrorOneIn = 15;
// A minute at the default interval: every channel moves and error marks come.
constexpr int kWatchMs = 60'000;
constexpr int kIntervalMs = 1000;
constexpr platform::Tick kStart = 1000;
constexpr int kStepMs = 5;
const std::array<std::int16_t, 4> kBase = {250, -200, 123, 0};

// The manual clock for as long as it lives, whichever way the test ends.
struct ManualClock {
    ManualClock() { ManualTime::enable(kStart); }
    ~ManualClock() { ManualTime::disable(); }
};

TEST(TrendSim, WatchingGivesTheSamplesTheModuleSent) {
    const ManualClock clock;
    kv27::sim::ModuleConfig config;
    config.temperatures = kBase;
    config.drift = kv27::sim::DriftConfig{kSeed, kErrorOneIn};
    // On the heap: g++ 12 at -O2 takes the module inside a stack SimLibrary
    // for maybe uninitialised here (-Wmaybe-uninitialized) and fails the build.
    const auto lib = std::make_unique<SimLibrary>(kCom, config);
    line::Line link(*lib);
    ASSERT_EQ(link.Open(kCom, static_cast<int>(kv27::kBaudRates[config.baudPosition]), 0, 0), serial::cComm::Opened);
    trend::TrendWatch watch(link);
    std::vector<platform::Tick> polls;
    QObject::connect(&link.Exchange(), &line::Exchange::Sent, [&](const line::Request& r, bool) {
        if (r.origin == line::Origin::Poll) polls.push_back(platform::GetTickCount());
    });

    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(watch.Start({1, kIntervalMs, dir.path(), false}, error)) << error.toStdString();
    ASSERT_EQ(watch.IntervalMs(), kIntervalMs);
    // Half an interval past the last poll: each has been answered.
    for (int t = 0; t < kWatchMs - kIntervalMs / 2; t += kStepMs) ManualTime::advance(kStepMs);
    watch.Stop();

    const trend::SampleStore& s = watch.Samples();
    ASSERT_EQ(s.Size(), static_cast<std::size_t>(kWatchMs / kIntervalMs));
    ASSERT_EQ(polls.size(), s.Size());
    EXPECT_EQ(s.Missed(), 0u);
    // The module's clock is the test's: a sample's time is its poll's, and
    // its values are what the module read at that very millisecond.
    const kv27::sim::Drift drift({kSeed, kErrorOneIn});
    std::size_t gaps = 0;
    for (std::size_t i = 0; i < s.Size(); ++i) {
        EXPECT_EQ(std::lround(s.Times()[i] * 1000), static_cast<long>(polls[i] - kStart)) << "sample " << i;
        for (int ch = 1; ch <= 4; ++ch) {
            const double v = s.Values(ch)[i];
            if (drift.ErrorMark(ch, polls[i])) {
                EXPECT_TRUE(std::isnan(v)) << "sample " << i << " CH" << ch << " = " << v;
                ++gaps;
            } else {
                EXPECT_EQ(std::lround(v * 10), drift.Tenths(ch, kBase[static_cast<std::size_t>(ch - 1)], polls[i]))
                    << "sample " << i << " CH" << ch;
            }
        }
    }
    EXPECT_GT(gaps, 0u) << "error marks came and were kept as gaps";
    EXPECT_LT(s.Stats(2).min + 1.0, s.Stats(2).max) << "channel 2 moved";

    QFile log(watch.LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(static_cast<std::size_t>(log.readAll().count('\n')), s.Size() + 1) << "a header and a line per sample";
    link.Close();
}

TEST(TrendSim, ThreeStationsOnOneLineEachInTheirOwnCurvesAndLogLines) {
    // Three modules of their own temperatures share the line; station 9 is
    // watched too and answers nobody.
    SimProcess sim;
    ASSERT_TRUE(sim.Start(KV27_SIM_PATH, {"--baud", std::to_string(kBaud), "--address", "1,7,42", "--temps",
                                          "25.0,-20.0,12.3,0/30.5,31.5,32.5,33.5/-5.0,-6.0,-7.0,-8.0"}));
    serial::QtSerialLibrary lib(serial::PortMap({{kCom, QString::fromStdString(sim.Device())}}, {}));
    line::Line link(lib);
    ASSERT_EQ(link.Open(kCom, kBaud, 0, 0), serial::cComm::Opened);
    trend::TrendWatch watch(link);
    QTemporaryDir dir;
    QString error;
    constexpr int kRoundMs = 3000;
    ASSERT_TRUE(watch.Start({1, kRoundMs, dir.path(), false, {1, 7, 9, 42}}, error)) << error.toStdString();
    RunFor(3 * kRoundMs - kRoundMs / 3);
    watch.Stop();

    const std::map<std::uint8_t, std::array<double, 4>> own = {
        {1, {25.0, -20.0, 12.3, 0}}, {7, {30.5, 31.5, 32.5, 33.5}}, {42, {-5.0, -6.0, -7.0, -8.0}}};
    const trend::RunSamples& run = watch.Stations();
    trend::TrendChart chart;
    chart.Update(run);
    for (const auto& [address, values] : own) {
        SCOPED_TRACE(static_cast<int>(address));
        const trend::SampleStore& s = *run.Find(address);
        ASSERT_EQ(s.Size(), 3u);
        EXPECT_EQ(s.Missed(), 0u);
        for (int ch = 1; ch <= 4; ++ch) {
            const double want = values[static_cast<std::size_t>(ch - 1)];
            for (double v : s.Values(ch)) EXPECT_DOUBLE_EQ(v, want) << "CH" << ch;
            const QCPGraph* curve = chart.Curve(address, ch);
            ASSERT_EQ(curve->data()->size(), 3);
            for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
                EXPECT_DOUBLE_EQ(it->value, want) << "chart CH" << ch;
        }
    }
    EXPECT_EQ(run.Find(9)->Missed(), 3u) << "the silent station's polls, in its own count";
    EXPECT_EQ(run.Missed(), 3u);

    // The log says the same, station by station, and reads back the same.
    trend::LogReader::Result read;
    ASSERT_TRUE(trend::LogReader::Read(watch.LogPath(), read, error)) << error.toStdString();
    ASSERT_EQ(read.samples.Addresses(), (std::vector<std::uint8_t>{1, 7, 9, 42}));
    EXPECT_EQ(read.lines, 12u);
    for (const auto& [address, values] : own)
        for (int ch = 1; ch <= 4; ++ch)
            for (double v : read.samples.Find(address)->Values(ch)) EXPECT_DOUBLE_EQ(v, values[ch - 1]);
    EXPECT_EQ(read.samples.Find(9)->Missed(), 3u);
    link.Close();
    EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
