// A watch against the real kv27-sim with moving temperatures, in real time:
// every sample is a reading the module sent at the moment it was polled.
#include "Drift.h"
#include "EventLoop.h"
#include "SimProcess.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "trend/TrendWatch.h"
#include "platform/Timer.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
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
    QObject::connect(&link.Requests(), &line::Exchange::Sent,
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

}  // namespace
