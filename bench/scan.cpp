// Station scan: the real window's "站点扫描" over a pseudo-terminal on which
// three virtual modules (stations 1, 7 and 42) share one line, at 9600 and at
// 115200 bit/s. Two figures:
//   the cost of a silent address: from one request to the next where the
//   first station stayed silent, against the answer window the scan computed
//   for the line (a vendor's bus scanner spends 29 ms per silent address at
//   9600);
//   the full scan of 1 to 247: every module found, every run, and the wall
//   time against the schedule the scan's own timings add up to (the window of
//   each silent station, each reply's time plus the silence after it).
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "BenchSupport.h"

#include "PtyTransport.h"
#include "SimOptions.h"
#include "VirtualModule.h"
#include "scan/view/StationScanner.h"
#include "console/frmMain.h"
#include "platform/MessageBox.h"
#include "scan/StationScan.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <cstdio>
#include <memory>
#include <set>

namespace names = console::names;

namespace {

// Goal for the worst 9600 bit/s ratio of wall time to the scan's own computed schedule.
constexpr double kGoalRatio = 1.05;
// A silent address may cost, on average, less than this beyond the computed answer window.
constexpr double kGoalOverMs = 2.0;
// A second goal at 9600 only: the mean per silent address must also stay below this.
constexpr double kAnchorMs = 29.0;
constexpr int kGiveUpMs = 60000;
// Must match the "--address" list given to ParseOptions in RunOnce; allFound compares against this
// set exactly.
const std::set<int> kStations = {1, 7, 42};

// A default Run has ok false, which is what every early return yields.
struct Run {
    bool ok = false;
    int found = 0;
    bool allFound = false;
    int windowMs = 0;
    double wallMs = 0;
    double scheduleMs = 0;
    std::vector<double> silentMs;  // one per silent address followed by another request
};

Run RunOnce(long baud) {
    std::string error;
    const auto options = kv27::sim::ParseOptions({"--address", "1,7,42", "--baud", std::to_string(baud)}, error);
    std::vector<std::unique_ptr<kv27::sim::VirtualModule>> modules;
    // One virtual module per configured station, each with its own address.
    for (const auto& c : kv27::sim::StationConfigs(*options, 0))
        modules.push_back(std::make_unique<kv27::sim::VirtualModule>(c, kv27::sim::SteadyMs));
    std::vector<kv27::sim::VirtualModule*> others;
    for (std::size_t i = 1; i < modules.size(); ++i) others.push_back(modules[i].get());
    // The first module owns the pseudo-terminal; the others are passed alongside it, so all three
    // share one line.
    auto transport = kv27::sim::PtyTransport::Open(*modules.front(), others, {}, error);
    if (!transport) {
        std::fprintf(stderr, "scan: no pseudo-terminal: %s\n", error.c_str());
        return {};
    }
    transport->Start();

    // COM 1 is mapped to the pseudo-terminal's slave side, which the window then opens like a
    // cable port.
    serial::QtSerialLibrary lib{serial::PortMap({{1, QString::fromStdString(transport->SlavePath())}}, {})};
    TestConsole w(&lib);
    w.show();
    // Lets the shown window process its pending events before its controls are driven.
    QCoreApplication::processEvents();
    QComboBox* rates = w.Ui().List(names::Combt);
    w.Ui().List(names::ComboPort)->setCurrentIndex(0);
    // Picks the rate by its text, so "9600" or "115200" must be one of the combo box's entries.
    rates->setCurrentIndex(rates->findText(QString::number(baud)));
    w.Ui().Button(names::cmdOpenPort)->click();
    if (!w.Comm().PortOpen()) {
        std::fprintf(stderr, "scan: the port did not open\n");
        return {};
    }

    // The engine behind the window's scanner; its signals are observed while the scan is started
    // by the window's own button.
    const scan::StationScan& engine = w.Scanner().Engine();
    std::vector<std::pair<int, bench::Clock::time_point>> sends;
    std::set<int> heard;
    bool done = false;
    bench::Clock::time_point end{};
    QObject::connect(&engine, &scan::StationScan::Sent,
                     [&](int address, const Bytes&) { sends.emplace_back(address, bench::Clock::now()); });
    QObject::connect(&engine, &scan::StationScan::Heard, [&](const scan::Station& s) { heard.insert(s.address); });
    QObject::connect(&engine, &scan::StationScan::Ended, [&](scan::ScanEnd) {
        end = bench::Clock::now();
        done = true;
    });
    // Starts the scan through the window's button, the same way a user would.
    w.Ui().Button(names::cmdScan)->click();
    WaitUntil([&] { return done; }, kGiveUpMs);
    // The transport is stopped whether or not the scan ended.
    transport->Stop();
    if (!done || sends.empty()) {
        std::fprintf(stderr, "scan: no end of the scan within %d ms\n", kGiveUpMs);
        return {};
    }
    Run r;
    r.ok = true;
    r.windowMs = engine.WindowMs();
    r.found = engine.FoundCount();
    std::set<int> found;
    for (const scan::Station& s : engine.Stations())
        if (s.Found()) found.insert(s.address);
    // True only when the found addresses are exactly 1, 7 and 42 and the engine lists no station
    // that was not found.
    r.allFound = found == kStations && static_cast<int>(engine.Stations().size()) == r.found;
    // Wall time runs from the first request sent to the Ended signal.
    r.wallMs = bench::Ms(end - sends.front().second);
    r.scheduleMs = static_cast<double>(engine.ScheduleMs());
    // Counted only when the next request goes to the next address, for example a send to 2 at t
    // and to 3 at t + 27.3 gives 27.3; pairs where the address does not advance by one are left
    // out.
    for (std::size_t i = 0; i + 1 < sends.size(); ++i)
        if (!heard.count(sends[i].first) && sends[i + 1].first == sends[i].first + 1)
            r.silentMs.push_back(bench::Ms(sends[i + 1].second - sends[i].second));
    std::fprintf(stderr, "scan: %ld bit/s: found %d (%s), window %d ms, wall %.1f ms, schedule %.0f ms, ratio %.4f\n",
                 baud, r.found, r.allFound ? "1, 7 and 42" : "WRONG", r.windowMs, r.wallMs, r.scheduleMs,
                 r.wallMs / r.scheduleMs);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = static_cast<int>(bench::Option(argc, argv, "reps", 3));
    bench::WindowProgram program(argc, argv, "scan");

    bool allFoundEveryRun = true;
    std::vector<double> ratios, fastRatios;  // 9600, the anchor's rate; 115200 for comparison
    double wall9600 = 0, schedule9600 = 0;
    for (const long baud : {9600L, 115200L}) {
        std::vector<double> silent;
        int window = 0;
        bool ran = true;
        for (int i = 0; i < reps; ++i) {
            const Run r = RunOnce(baud);
            ran = ran && r.ok;
            // A run that failed also counts against "all found every run".
            allFoundEveryRun = allFoundEveryRun && r.ok && r.allFound;
            if (!r.ok) continue;
            // The window comes from the last good run at this rate.
            window = r.windowMs;
            silent.insert(silent.end(), r.silentMs.begin(), r.silentMs.end());
            (baud == 9600 ? ratios : fastRatios).push_back(r.wallMs / r.scheduleMs);
            if (baud == 9600) {
                // The 9600 report shows the worst wall time against the last run's schedule.
                wall9600 = std::max(wall9600, r.wallMs);
                schedule9600 = r.scheduleMs;
            }
        }
        const bench::Summary s = bench::Summarize(silent);
        double mean = 0;
        for (double v : silent) mean += v;
        mean = silent.empty() ? 0 : mean / static_cast<double>(silent.size());
        // For example, a window of 25 ms and a mean of 26.4 ms give 1.4 ms over the window, under
        // 2; at 9600 the mean must also stay below 29.
        const bool met = ran && !silent.empty() && mean - window < kGoalOverMs && (baud != 9600 || mean < kAnchorMs);
        bench::PrintResult("station scan: ms per silent address at " + std::to_string(baud) + " bit/s (" +
                               bench::Count(reps, "run") + ", " + std::to_string(s.n) + " addresses)",
                           bench::Fixed(mean, 2) + " ms mean (window " + std::to_string(window) + " ms + " +
                               bench::Fixed(mean - window, 2) + "), p90 " + bench::Fixed(s.p90, 2) + ", worst " +
                               bench::Fixed(s.max, 2),
                           "window + < 2 ms" + std::string(baud == 9600 ? "; anchor 29 ms" : ""), met);
    }
    const bench::Summary r = bench::Summarize(ratios), fast = bench::Summarize(fastRatios);
    // Passing needs every module found in every run at both rates and the worst 9600 ratio under
    // the goal; the 115200 ratios are only reported.
    bench::PrintResult(
        "station scan: full 1 to 247 at 9600, modules at 1, 7, 42 (" + bench::Count(reps, "run") + "; and at 115200)",
        std::string(allFoundEveryRun ? "all three found every run" : "NOT all found every run") + "; " +
            bench::Fixed(wall9600 / 1000, 2) + " s against " + bench::Fixed(schedule9600 / 1000, 2) +
            " s scheduled; ratio median " + bench::Fixed(r.median, 4) + ", worst " + bench::Fixed(r.max, 4) +
            " (115200: median " + bench::Fixed(fast.median, 4) + ", worst " + bench::Fixed(fast.max, 4) + ")",
        "all three every run, both rates; ratio < 1.05 at 9600",
        allFoundEveryRun && !ratios.empty() && r.max < kGoalRatio);
    return 0;
}
