// One round of a watch of eight stations at 9600 bit/s with fast replies,
// against kv27-sim --wire with eight modules, which paces its pseudo-terminal
// like a cable: from the first poll's first byte written to the last
// station's sample recorded. The goal is 1.1 times what eight single reads
// take on the line itself: both frames on the wire, the 3.5-character
// silence that ends a reply and the module's turnaround, eight times.
#include "BenchSupport.h"
#include "SimProcess.h"
#include "StampingLibrary.h"

#include "line/Exchange.h"
#include "line/Line.h"
#include "serial/PortMap.h"
#include "serial/QtSerialLibrary.h"
#include "serial/WireTime.h"
#include "serial/cComm.h"
#include "trend/TrendWatch.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kCom = 1;
constexpr long kBaud = 9600;
constexpr std::size_t kStations = 8;
constexpr int kTurnaroundMs = 3;  // kv27-sim --wire's default
constexpr double kGoalFactor = 1.1;
constexpr int kGiveUpMs = 10'000;

}  // namespace

int main(int argc, char** argv) {
    const int rounds = static_cast<int>(bench::Option(argc, argv, "rounds", 8));
    QCoreApplication app(argc, argv);
    SimProcess sim;
    if (!sim.Start(KV27_SIM_PATH, {"--wire", "--baud", std::to_string(kBaud), "--address", "1,2,3,4,5,6,7,8"})) {
        std::fprintf(stderr, "trendround: kv27-sim did not start\n");
        return 1;
    }
    serial::QtSerialLibrary library(serial::PortMap({{kCom, QString::fromStdString(sim.Device())}}, {}));
    bench::StampingLibrary stamping(library);
    line::Line line(stamping);
    line.Open(kCom, static_cast<std::int32_t>(kBaud), 0, 0);
    if (!line.PortOpen()) {
        std::fprintf(stderr, "trendround: %s did not open\n", sim.Device().c_str());
        return 1;
    }
    line.SetFastReplies(true);
    const serial::LineFormat format = line.Port().Format();
    const double oneReadMs =
        static_cast<double>(serial::WireUs(trend::TrendWatch::kRequestBytes + trend::TrendWatch::kReplyBytes, format) +
                            serial::SilenceUs(format)) /
            1000.0 +
        kTurnaroundMs;
    const double goalMs = kGoalFactor * static_cast<double>(kStations) * oneReadMs;

    trend::TrendWatch watch(line);
    std::vector<std::uint8_t> stations;
    for (std::size_t s = 1; s <= kStations; ++s) stations.push_back(static_cast<std::uint8_t>(s));
    // A round's first poll: its first byte is the last one written when the
    // exchange says it went out.
    bench::Clock::time_point roundStart{};
    QObject::connect(&line.Exchange(), &line::Exchange::Sent, [&](const line::Request& r, bool) {
        if (r.frame.front() == stations.front()) roundStart = stamping.LastWrite();
    });
    std::vector<double> ms;
    int missed = 0, wrong = 0;
    std::size_t seen = 0;
    QObject::connect(&watch, &trend::TrendWatch::SampleAdded, [&] {
        const trend::RunSamples& run = watch.Stations();
        const trend::SampleStore& last = run.At(kStations - 1).samples;
        if (last.Size() <= seen) return;
        seen = last.Size();
        ms.push_back(bench::Ms(bench::Clock::now() - roundStart));
    });
    QTemporaryDir dir;
    QString error;
    if (!watch.Start({1, 0, dir.path(), false, stations}, error)) {
        std::fprintf(stderr, "trendround: %s\n", error.toStdString().c_str());
        return 1;
    }
    WaitUntil([&] { return ms.size() >= static_cast<std::size_t>(rounds); }, kGiveUpMs + rounds * watch.IntervalMs());
    watch.Stop();
    // Every station answered every poll with its own values: kv27-sim's
    // modules are each a degree above the one before.
    const trend::RunSamples& run = watch.Stations();
    for (std::size_t s = 0; s < run.Count(); ++s) {
        const trend::SampleStore& st = run.At(s).samples;
        missed += static_cast<int>(st.Missed());
        for (double v : st.Values(1))
            if (std::isnan(v) ||
                std::lround((v - run.At(0).samples.Values(1).front()) * 10) != static_cast<long>(10 * s))
                ++wrong;
    }
    line.Close();

    const bench::Summary sum = bench::Summarize(ms);
    std::fprintf(stderr,
                 "trendround: %zu rounds of %zu stations at %ld bit/s, fast replies: min %.1f median %.1f max %.1f "
                 "ms; one read on the line %.2f ms; goal %.1f ms; %d missed, %d wrong values; interval %d ms\n",
                 sum.n, kStations, kBaud, sum.min, sum.median, sum.max, oneReadMs, goalMs, missed, wrong,
                 watch.IntervalMs());
    std::string measured = "median " + bench::Fixed(sum.median, 1) + " ms, max " + bench::Fixed(sum.max, 1) + " (" +
                           bench::Fixed(sum.median / (static_cast<double>(kStations) * oneReadMs), 3) +
                           " x the line's own " + bench::Fixed(static_cast<double>(kStations) * oneReadMs, 1) + ")";
    if (missed || wrong) measured += "; " + std::to_string(missed) + " missed, " + std::to_string(wrong) + " wrong";
    bench::PrintResult("trend: one round of 8 stations at 9600, fast replies (" +
                           bench::Count(static_cast<long>(sum.n), "round") + ")",
                       measured,
                       "median <= " + bench::Fixed(goalMs, 1) +
                           " ms: 1.1 x 8 reads of wire 8 + 13 bytes + 3.5-char silence + turnaround 3",
                       sum.n > 0 && missed == 0 && wrong == 0 && sum.median <= goalMs);
    return 0;
}
