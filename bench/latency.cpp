// Reply latency: the real window (offscreen) and the real line library on a
// pseudo-terminal, the module model on the far side stamping the moment its
// last reply byte is written, and the moment CH1 shows the value. The
// protocol's own timing puts that between 150 + 300 and 200 + 300 ms after
// the last byte; the goal allows 5 ms of our own on top.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "BenchSupport.h"
#include "StampingLibrary.h"

#include "PtyTransport.h"
#include "VirtualModule.h"
#include "console/frmMain.h"
#include "platform/MessageBox.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>

namespace names = console::names;

namespace {

constexpr int kCom = 3;
constexpr int kBaud9600Position = 5;
constexpr double kPollToEventMs = 3 * serial::cComm::kPollMs;  // a burst ends on the third quiet poll
constexpr double kSettleMs = 300;
constexpr double kLowMs = 150 + kSettleMs;
constexpr double kHighMs = 200 + kSettleMs + 5;
constexpr int kGiveUpMs = 3000;

}  // namespace

int main(int argc, char** argv) {
    const int reads = static_cast<int>(bench::Option(argc, argv, "reads", 200));
    bench::WindowProgram program(argc, argv, "latency");

    std::atomic<std::int64_t> lastByteNs{0};
    kv27::sim::VirtualModule module(kv27::sim::ModuleConfig{}, kv27::sim::SteadyMs);
    kv27::sim::TransportOptions options;
    options.onReplyWritten = [&](bench::Clock::time_point t) {
        lastByteNs.store(t.time_since_epoch().count(), std::memory_order_release);
    };
    std::string error;
    auto transport = kv27::sim::PtyTransport::Open(module, options, error);
    if (!transport) {
        std::fprintf(stderr, "latency: no pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    transport->Start();

    serial::QtSerialLibrary line(serial::PortMap({{kCom, QString::fromStdString(transport->SlavePath())}}, {}));
    bench::StampingLibrary lib(line);
    TestConsole w(&lib);
    w.show();
    const auto& ui = w.Ui();
    ui.Text(names::Slaveaddr)->setText("1");
    ui.List(names::ComboPort)->setCurrentIndex(ui.List(names::ComboPort)->findText(QStringLiteral("COM%1").arg(kCom)));
    ui.List(names::Combt)->setCurrentIndex(kBaud9600Position);
    ui.Button(names::cmdOpenPort)->click();
    if (!w.Comm().PortOpen()) {
        std::fprintf(stderr, "latency: the port did not open\n");
        return 1;
    }

    bench::Clock::time_point shown{};
    QObject::connect(ui.Text(names::CH1), &QLineEdit::textChanged, [&](const QString& text) {
        if (!text.trimmed().isEmpty()) shown = bench::Clock::now();
    });

    // Clicks start at random points of the poll cycle, as a user's do.
    std::mt19937 rng(27);
    std::uniform_int_distribution<int> pause(0, serial::cComm::kPollMs - 1);
    std::vector<double> latency, overhead, waitForPoll;
    int lost = 0;
    for (int i = 0; i < reads; ++i) {
        WaitUntil([] { return false; }, pause(rng));

        lastByteNs.store(0);
        shown = {};
        ui.Button(names::Command8)->click();
        WaitUntil([&] { return shown != bench::Clock::time_point{}; }, kGiveUpMs);
        const std::int64_t byteNs = lastByteNs.load(std::memory_order_acquire);
        if (shown == bench::Clock::time_point{} || byteNs == 0) {
            ++lost;
            continue;
        }
        const bench::Clock::time_point lastByte{bench::Clock::duration(byteNs)};
        const double l = bench::Ms(shown - lastByte);
        const double poll = bench::Ms(lib.LastRead() - lastByte);
        latency.push_back(l);
        waitForPoll.push_back(poll);
        overhead.push_back(l - poll - kPollToEventMs - kSettleMs);
    }
    transport->Stop();

    // A burst's end reported a whole poll early or late shows as about -50 or
    // +50 ms here; anything else is the timers' and the window's own lateness.
    const auto early =
        std::count_if(overhead.begin(), overhead.end(), [](double o) { return o < -serial::cComm::kPollMs / 2.0; });
    const auto late =
        std::count_if(overhead.begin(), overhead.end(), [](double o) { return o > serial::cComm::kPollMs / 2.0; });
    const bench::Summary s = bench::Summarize(latency);
    const bench::Summary o = bench::Summarize(overhead);
    const bench::Summary p = bench::Summarize(waitForPoll);
    std::fprintf(stderr,
                 "latency: %zu reads, %d lost; last byte to CH1 min %.2f median %.2f p99 %.2f max %.2f ms; "
                 "last byte to the poll that read it median %.2f max %.2f ms; "
                 "beyond 3 polls + settle: min %.2f median %.2f p99 %.2f max %.2f ms; "
                 "burst end a poll early %ld times, a poll late %ld times\n",
                 s.n, lost, s.min, s.median, s.p99, s.max, p.median, p.max, o.min, o.median, o.p99, o.max,
                 static_cast<long>(early), static_cast<long>(late));
    const auto below = std::count_if(latency.begin(), latency.end(), [](double l) { return l < kLowMs; });
    const auto above = std::count_if(latency.begin(), latency.end(), [](double l) { return l > kHighMs; });
    const bool met = lost == 0 && s.n > 0 && below == 0 && above == 0;
    bench::PrintResult(
        "reply latency (" + bench::Count(static_cast<long>(s.n), "read") +
            (lost ? ", " + std::to_string(lost) + " lost" : "") + ")",
        "median " + bench::Fixed(s.median, 1) + " ms, p99 " + bench::Fixed(s.p99, 1) + " ms, max " +
            bench::Fixed(s.max, 1) + " ms (min " + bench::Fixed(s.min, 1) + "); beyond the timers: median " +
            bench::Fixed(o.median, 2) + " ms, max " + bench::Fixed(o.max, 2) + " ms" +
            (early ? "; " + std::to_string(early) + " burst ends a poll early" : std::string()) +
            (below + above
                 ? "; outside: " + std::to_string(below) + " below 450, " + std::to_string(above) + " above 505"
                 : std::string()),
        "every sample in [450, 505] ms", met);
    return 0;
}
