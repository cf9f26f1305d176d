// Monitor scale: the cost of one AppendMonitor, the repaint it causes
// included, when the monitor holds 1,000 lines and when it holds 100,000.
// Two windows side by side, measured in alternating blocks, so that a busy
// moment of the machine falls on both alike.
#include "TestConsole.h"
#include "BenchSupport.h"
#include "MonitorTraffic.h"

#include "console/MonitorView.h"
#include "console/frmMain.h"
#include "platform/MessageBox.h"
#include "serial/QtSerialLibrary.h"

#include <QApplication>

#include <cstdio>

namespace {

constexpr double kGoalRatio = 1.5;

// Per-call times of `calls` appends, each followed by the events it posts.
std::vector<double> TimeAppends(console::frmMain& w, int calls) {
    std::vector<double> ms;
    const QString request = bench::RequestLine(), reply = bench::ReplyLine();
    for (int i = 0; i < calls; ++i) {
        const auto t0 = bench::Clock::now();
        w.AppendMonitor(i % 2 ? reply : request);
        QCoreApplication::processEvents();
        ms.push_back(bench::Ms(bench::Clock::now() - t0));
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int small = static_cast<int>(bench::Option(argc, argv, "small", 1000));
    const int large = static_cast<int>(bench::Option(argc, argv, "large", 100000));
    const int blocks = static_cast<int>(bench::Option(argc, argv, "blocks", 7));
    const int calls = static_cast<int>(bench::Option(argc, argv, "calls", 200));
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    bench::PrivateSettings settings;
    // No port is mapped; the window's "no serial port" notice is not the subject.
    platform::SetMessageBoxHook([](const QString&, platform::MsgIcon, const QString&) {});
    serial::QtSerialLibrary noPorts{serial::PortMap()};
    TestConsole a(&noPorts), b(&noPorts);
    a.show();
    b.show();

    // The small monitor goes back to exactly `small` lines before each block.
    a.Ui().Monitor()->SetText({});
    bench::AppendExchanges(a, small);
    const QString smallText = a.Ui().Monitor()->Text();
    b.Ui().Monitor()->SetText({});
    bench::AppendExchanges(b, large);
    const int smallLines = a.Ui().Monitor()->LineCount();
    const int largeLines = b.Ui().Monitor()->LineCount();

    std::vector<double> atSmall, atLarge, ratios;
    for (int i = 0; i < blocks; ++i) {
        a.Ui().Monitor()->SetText(smallText);
        QCoreApplication::processEvents();
        const std::vector<double> s = TimeAppends(a, calls);
        const std::vector<double> l = TimeAppends(b, calls);
        const double ms = bench::Summarize(s).median, ml = bench::Summarize(l).median;
        atSmall.push_back(ms);
        atLarge.push_back(ml);
        ratios.push_back(ml / ms);
    }
    const bench::Summary ss = bench::Summarize(atSmall), sl = bench::Summarize(atLarge), r = bench::Summarize(ratios);
    std::fprintf(stderr,
                 "monitor: %d blocks of %d appends; at %d lines median %.1f us; at %d lines median %.1f us; "
                 "block ratios median %.2f worst %.2f\n",
                 blocks, calls, smallLines, ss.median * 1000, largeLines, sl.median * 1000, r.median, r.max);
    bench::PrintResult("monitor scale (" + bench::Count(blocks, "block") + " of " + bench::Count(calls, "append") + ")",
                       "one append at " + std::to_string(smallLines) + " lines " + bench::Fixed(ss.median * 1000, 0) +
                           " us, at " + std::to_string(largeLines) + " lines " + bench::Fixed(sl.median * 1000, 0) +
                           " us; ratio median " + bench::Fixed(r.median, 2) + ", worst " + bench::Fixed(r.max, 2),
                       "ratio < 1.5", r.max < kGoalRatio);
    return 0;
}
