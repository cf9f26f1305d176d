// Watching at 1 s with the trend window shown, against the virtual module
// with moving temperatures at 9600: CPU over wall time, and how late each
// poll goes out after its slot. Default ten minutes, the figure's length.
#include "BenchSupport.h"
#include "ConsoleSession.h"
#include "PtyTransport.h"
#include "VirtualModule.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "trend/TrendWatch.h"
#include "trend/view/TrendWindow.h"
#include "platform/Timer.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QApplication>

#include <cstdio>

namespace {
constexpr int kCom = 7;
constexpr int kBaud = 9600;
// The poll period; each poll's lateness is measured against the multiples of this counted from the
// watch's start.
constexpr int kIntervalMs = 1000;
constexpr double kCpuGoalPercent = 2;
constexpr double kLateGoalMs = 50;
// CPU is sampled only after this settle-in, so opening the port, showing the window and the first
// polls fall outside the CPU figure; polls sent during it still count towards lateness.
constexpr int kSettleInMs = 2000;
}  // namespace

int main(int argc, char** argv) {
    const int seconds = static_cast<int>(bench::Option(argc, argv, "seconds", 600));
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    bench::PrivateSettings settings;

    kv27::sim::ModuleConfig config;
    config.drift = kv27::sim::DriftConfig{1, 0};
    kv27::sim::VirtualModule module(config, kv27::sim::SteadyMs);
    std::string error;
    auto transport = kv27::sim::PtyTransport::Open(module, {}, error);
    if (!transport) {
        std::fprintf(stderr, "trendwatch: no pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    transport->Start();

    // The port number maps straight to the pseudo-terminal's slave side, so the line opens the
    // simulated module and no real port.
    serial::QtSerialLibrary lib(serial::PortMap({{kCom, QString::fromStdString(transport->SlavePath())}}, {}));
    line::Line link(lib);
    if (link.Open(kCom, kBaud, 0, 0) != serial::cComm::Opened) {
        std::fprintf(stderr, "trendwatch: the port did not open\n");
        return 1;
    }
    trend::TrendWatch watch(link);
    // The window's station callback always offers station 1, the station the watch polls.
    trend::TrendWindow window(watch, [] { return std::optional<std::uint8_t>(1); });
    window.show();
    // One tick per request the exchange reports as sent, from the settle-in through the whole
    // measured span.
    std::vector<platform::Tick> sent;
    QObject::connect(&link.Exchange(), &line::Exchange::Sent,
                     [&](const line::Request&, bool) { sent.push_back(platform::GetTickCount()); });

    // Taken just before the watch starts, so poll slots are counted from here.
    const platform::Tick start = platform::GetTickCount();
    QString why;
    if (!watch.Start({1, kIntervalMs, settings.Dir(), false}, why)) {
        std::fprintf(stderr, "trendwatch: the watch did not start: %s\n", qPrintable(why));
        return 1;
    }
    RunFor(kSettleInMs);
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = bench::Clock::now();
    RunFor(seconds * 1000);
    const double wall = bench::Ms(bench::Clock::now() - wall0) / 1000.0;
    // Percent of one core: CPU seconds over wall seconds times 100; for example, 0.6 s of CPU over
    // 600 s of wall time gives 0.1 %.
    const double cpu = 100.0 * (ProcessCpuSeconds() - cpu0) / wall;
    // The watch stops before the transport, so no poll is left waiting on a pseudo-terminal that
    // has gone quiet.
    watch.Stop();
    transport->Stop();

    std::vector<double> late;
    int overGoal = 0;
    for (platform::Tick t : sent) {
        const platform::Tick since = t - start;
        // The time since start modulo the interval: a poll sent 3047 ms in gives 3047 - 3 * 1000 =
        // 47 ms. One sent at 2995 ms counts against the slot before and reads 995 ms.
        const double l = since - static_cast<double>(since / kIntervalMs) * kIntervalMs;
        late.push_back(l);
        // A comparison that holds adds one.
        overGoal += l >= kLateGoalMs;
    }
    const bench::Summary s = bench::Summarize(late);
    std::fprintf(stderr,
                 "trendwatch: %.0f s, %zu polls, %zu samples, %zu missed; CPU %.3f %%; late median %.0f, max %.0f ms\n",
                 wall, sent.size(), watch.Samples().Size(), watch.Samples().Missed(), cpu, s.median, s.max);
    bench::PrintResult("trend: CPU watching at 1 s, window shown",
                       bench::Fixed(cpu, 2) + " % of one core over " + bench::Fixed(wall, 0) + " s",
                       "< 2 % of one core", cpu < kCpuGoalPercent);
    // Passes only when at least one poll went out and none was 50 ms or more past its slot.
    bench::PrintResult("trend: poll start after its slot at 1 s",
                       bench::Fixed(s.max, 0) + " ms max, " + bench::Fixed(s.median, 0) + " ms median over " +
                           bench::Count(static_cast<long>(s.n), "poll") + "; " + std::to_string(overGoal) +
                           " at 50 ms or later",
                       "every poll < 50 ms", overGoal == 0 && s.n > 0);
    return 0;
}
