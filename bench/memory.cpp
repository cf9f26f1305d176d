// Resident memory: the console started as its main() starts it with its port
// open, idle (MB of 10^6 bytes); then after 100,000 monitor lines of request/reply traffic. Each
// repetition is a fresh process, so one run's heap does not flatter the next.
#include "BenchSupport.h"
#include "ConsoleSession.h"
#include "MonitorTraffic.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {
constexpr double kIdleGoalMB = 80;
constexpr double kGrowthGoalMB = 40;
constexpr int kSplashDoneMs = 2500;
constexpr int kSettleMs = 1000;

int Child(int argc, char** argv, int lines) {
    QApplication app(argc, argv);
    PtyPair pty;
    bench::ConsoleSession console(pty.slavePath());
    console.Start();
    if (!console.WaitForWindow(5000) || !console.OpenPort()) {
        std::fprintf(stderr, "memory: the console did not open its port\n");
        return 1;
    }
    // Waiting out the splash (2.5 s) plus a 1 s settle keeps start-up work out of the idle
    // reading.
    RunFor(kSplashDoneMs + kSettleMs);
    const long idle = RssKiB();
    // Growth is taken as the after reading minus the idle reading of this same process, so the
    // fixed start-up footprint cancels out.
    bench::AppendExchanges(*console.Window(), lines);
    RunFor(kSettleMs);
    const long after = RssKiB();
    // This stdout line is the only result the parent reads; both values are in KiB.
    std::printf("RSS %ld %ld\n", idle, after);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const int lines = static_cast<int>(bench::Option(argc, argv, "lines", 100000));
    bench::UseOffscreenPlatform();
    // The offscreen platform is chosen before this branch, so the child that RunSelf starts gets
    // it as well.
    if (bench::Flag(argc, argv, "child")) return Child(argc, argv, lines);

    const int reps = static_cast<int>(bench::Option(argc, argv, "reps", 3));
    std::vector<double> idle, growth;
    for (int i = 0; i < reps; ++i) {
        for (const std::string& line : bench::RunSelf({"--child", "--lines=" + std::to_string(lines)})) {
            std::istringstream in(line);
            std::string tag;
            long a = 0, b = 0;
            // Any child output line that is not "RSS" followed by two numbers is skipped.
            if (in >> tag >> a >> b && tag == "RSS") {
                // KiB to MB of 10^6 bytes: 81920 KiB × 1.024e-3 gives 83.9 MB.
                idle.push_back(a * 1.024e-3);
                growth.push_back((b - a) * 1.024e-3);
                std::fprintf(stderr, "memory: run %d: idle %.1f MB, after %d lines %.1f MB\n", i + 1, a * 1.024e-3,
                             lines, b * 1.024e-3);
            }
        }
    }
    const bench::Summary si = bench::Summarize(idle), sg = bench::Summarize(growth);
    // A child that failed before printing adds no sample, so fewer samples than reps marks the
    // benchmark as not run and exits 1.
    const bool ran = static_cast<int>(idle.size()) == reps;
    // The goals are checked against the worst run, not the median.
    bench::PrintResult("resident memory (" + bench::Count(reps, "run") + ")",
                       "idle: median " + bench::Fixed(si.median, 1) + " MB, worst " + bench::Fixed(si.max, 1) +
                           " MB; growth after " + std::to_string(lines) + " lines: median " +
                           bench::Fixed(sg.median, 1) + " MB, worst " + bench::Fixed(sg.max, 1) + " MB",
                       "idle < 80 MB; growth < 40 MB", ran && si.max < kIdleGoalMB && sg.max < kGrowthGoalMB);
    return ran ? 0 : 1;
}
