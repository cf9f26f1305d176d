// Idle cost with the port open: the console started as its main() starts it,
// the port opened on an idle pseudo-terminal, then CPU seconds over wall
// seconds for a minute. All the console does then is its 50 ms poll.
#include "BenchSupport.h"
#include "ConsoleSession.h"

#include <QApplication>

#include <cstdio>

namespace {
constexpr double kGoalPercent = 0.5;
constexpr int kSplashDoneMs = 2500;  // the splash closes itself at 2.0 s
}  // namespace

int main(int argc, char** argv) {
    const int seconds = static_cast<int>(bench::Option(argc, argv, "seconds", 60));
    const int windows = static_cast<int>(bench::Option(argc, argv, "windows", 6));
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    PtyPair pty;
    bench::ConsoleSession console(pty.slavePath());
    console.Start();
    if (!console.WaitForWindow(5000) || !console.OpenPort()) {
        std::fprintf(stderr, "idle: the console did not open its port\n");
        return 1;
    }
    RunFor(kSplashDoneMs);

    // The minute is cut into windows, so a worst window shows next to the whole.
    std::vector<double> percents;
    const int windowMs = seconds * 1000 / windows;
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = bench::Clock::now();
    for (int i = 0; i < windows; ++i) {
        const double c = ProcessCpuSeconds();
        const auto w = bench::Clock::now();
        RunFor(windowMs);
        percents.push_back(100.0 * (ProcessCpuSeconds() - c) / (bench::Ms(bench::Clock::now() - w) / 1000.0));
    }
    const double wall = bench::Ms(bench::Clock::now() - wall0) / 1000.0;
    const double whole = 100.0 * (ProcessCpuSeconds() - cpu0) / wall;
    const bench::Summary s = bench::Summarize(percents);
    std::fprintf(stderr,
                 "idle: %.1f s with the port open: %.3f %% of one core; %d windows median %.3f %%, worst %.3f %%\n",
                 wall, whole, windows, s.median, s.max);
    bench::PrintResult("idle cost, port open",
                       bench::Fixed(whole, 3) + " % of one core over " + bench::Fixed(wall, 0) + " s (" +
                           std::to_string(windows) + " windows: median " + bench::Fixed(s.median, 3) + " %, worst " +
                           bench::Fixed(s.max, 3) + " %)",
                       "< 0.5 % of one core", whole < kGoalPercent && s.max < kGoalPercent);
    return 0;
}
