// A watch against the real kv27-sim with moving temperatures, in real time:
// every sample is a reading the module sent at the moment it was polled.
#include "Drift.h"
#include "EventLoop.h"
#include "SimProcess.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "trend/LogReader.h"
#include "trend/TrendWatch.h"
#include "trend/view/TrendChart.h"
#include "platform/Timer.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <qcustomplot.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <cmath>

namespace {

constexpr int kCom = 3;
constexpr int kBaud = 115200;
constexpr std::uint32_t kSeed = 7;
constexpr std::uint32_t kErrorOneIn = 15;
// A minute at the default interval: every channel moves and error marks
// come. The interval leaves room above the 600 ms one exchange takes at
// 115200, so that a slow, sanitized build on a busy machine misses no poll.
constexpr int kWatchMs = 60'000;
constexpr int kIntervalMs = 1000;
// The module answers once the request has arrived; on a loaded machine that
// may take a while after it was written.
constexpr std::int64_t kAnswerWithinMs = 400;
const std::array<std::int16_t, 4> kBase = {250, -200, 123, 0};

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(TrendSim, WatchingGivesTheSamplesTheModuleSent) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(KV27_SIM_PATH, {"--baud", std::to_string(kBaud), "--temps", "25.0,-20.0,12.3,0", "--drift",
                                          std::to_string(kSeed), "--drift-errors", std::to_string(kErrorOneIn)}));
    serial::QtSerialLibrary lib(serial::PortMap({{kCom, QString::fromStdString(sim.Device())}}, {}));
    line::Line link(lib);
    ASSERT_EQ(link.Open(kCom, kBaud, 0, 0), serial::cComm::Opened);
    trend::TrendWatch watch(link);
    std::vector<std::int64_t> sent;
    QObject::connect(&link.Exchange(), &line::Exchange::Sent,
                     [&](const line::Request&, bool) { sent.push_back(SteadyMs()); });

    QTemporaryDir dir;
    QString error;
    const std::int64_t start = SteadyMs();
    ASSERT_TRUE(watch.Start({1, kIntervalMs, dir.path(), false}, error)) << error.toStdString();
    ASSERT_EQ(watch.IntervalMs(), kIntervalMs);
    RunFor(kWatchMs);
    watch.Stop();

    const trend::SampleStore& s = watch.Samples();
    ASSERT_GE(s.Size(), static_cast<std::size_t>(kWatchMs / kIntervalMs - 2));
    EXPECT_EQ(s.Missed(), 0u);
    // Which poll a sample came from: the one sent within its slot.
    const kv27::sim::Drift drift({kSeed, kErrorOneIn});
    std::size_t gaps = 0;
    for (std::size_t i = 0; i < s.Size(); ++i) {
        const auto slot = static_cast<std::int64_t>(std::lround(s.Times()[i] * 1000)) / kIntervalMs;
        const auto poll =
            std::find_if(sent.begin(), sent.end(), [&](std::int64_t t) { return (t - start) / kIntervalMs == slot; });
        ASSERT_NE(poll, sent.end()) << "sample " << i;
        for (int ch = 1; ch <= 4; ++ch) {
            const double v = s.Values(ch)[i];
            bool sentByModule = false;
            for (std::int64_t t = *poll; t <= *poll + kAnswerWithinMs && !sentByModule; ++t) {
                const bool mark = drift.ErrorMark(ch, t);
                sentByModule =
                    std::isnan(v)
                        ? mark
                        : !mark && std::lround(v * 10) == drift.Tenths(ch, kBase[static_cast<std::size_t>(ch - 1)], t);
            }
            EXPECT_TRUE(sentByModule) << "sample " << i << " CH" << ch << " = " << v;
            gaps += std::isnan(v);
        }
    }
    EXPECT_GT(gaps, 0u) << "error marks came and were kept as gaps";
    EXPECT_LT(s.Stats(2).min + 1.0, s.Stats(2).max) << "channel 2 moved";

    QFile log(watch.LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(static_cast<std::size_t>(log.readAll().count('\n')), s.Size() + 1) << "a header and a line per sample";
    link.Close();
    EXPECT_EQ(sim.Stop(), 0);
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
