// Detection sweep: the real window's auto-find over four mapped
// pseudo-terminals, with no module at all, and with a module at 115200 on the
// third. Wall time from the click to the end of detection, over the schedule
// the engine's own timings add up to for the tries it actually made:
//   its first tick (the settle interval it starts with),
//   per try that opened a port: the answer window, then the pause before the next try,
//   per try that could not open: the pause before the next try,
//   for the answered try: from the probe to the poll that read the answer,
//   three polls until the burst ends, and the settle time.
// Whatever is left is the cost of our own code, the line library and the system.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "BenchSupport.h"
#include "StampingLibrary.h"

#include "PtyTransport.h"
#include "VirtualModule.h"
#include "console/frmMain.h"
#include "detect/cAutoComm.h"
#include "platform/MessageBox.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <memory>

namespace names = console::names;

namespace {

constexpr double kGoalRatio = 1.05;
constexpr int kPorts = 4;
constexpr int kModulePort = 3;
constexpr std::uint8_t kBaud115200Position = 11;
constexpr int kGiveUpMs = 60000;

struct Sweep {
    double wallMs = 0;
    double scheduleMs = 0;
    int tries = 0;
    bool found = false;
    int foundPort = 0, foundBaud = 0;
};

// One detection from the click to AllOK, with a module on kModulePort or none.
Sweep RunOnce(bool withModule) {
    std::vector<std::unique_ptr<PtyPair>> idle;
    std::unique_ptr<kv27::sim::VirtualModule> module;
    std::unique_ptr<kv27::sim::PtyTransport> transport;
    QMap<int, QString> map;
    for (int n = 1; n <= kPorts; ++n) {
        if (withModule && n == kModulePort) {
            kv27::sim::ModuleConfig config;
            config.baudPosition = kBaud115200Position;
            module = std::make_unique<kv27::sim::VirtualModule>(config, kv27::sim::SteadyMs);
            std::string error;
            transport = kv27::sim::PtyTransport::Open(*module, {}, error);
            if (!transport) {
                std::fprintf(stderr, "detect: no pseudo-terminal: %s\n", error.c_str());
                return {};
            }
            transport->Start();
            map.insert(n, QString::fromStdString(transport->SlavePath()));
        } else {
            idle.push_back(std::make_unique<PtyPair>());
            map.insert(n, QString::fromStdString(idle.back()->slavePath()));
        }
    }
    serial::QtSerialLibrary line{serial::PortMap(map, {})};
    bench::StampingLibrary lib(line);
    TestConsole w(&lib);
    w.show();
    QCoreApplication::processEvents();

    const std::size_t probeBytes = kv27::BuildRequestFrame(kv27::kProbeText).value_or(Bytes{}).size();
    Sweep sweep;
    bool done = false, sentThisTry = false;
    bench::Clock::time_point sent{}, end{};
    QObject::connect(&w.Comm(), &serial::cComm::OnSend, [&](const Bytes&) {
        sentThisTry = true;
        sent = bench::Clock::now();
    });

    const auto start = bench::Clock::now();
    w.Ui().Button(names::Command1)->click();
    detect::cAutoComm* engine = w.AutoComm();
    if (!engine) {
        std::fprintf(stderr, "detect: the click started no engine\n");
        return {};
    }
    // The window's own reactions were connected first and run first.
    sweep.scheduleMs = detect::cAutoComm::kSettleMs;
    // Where time goes beyond the schedule: inside the tries (open, probe, a
    // late window end) and between them (a late next-try tick).
    bench::Clock::time_point tryStart{}, tryEnd = start;
    double inside = 0, between = -detect::cAutoComm::kSettleMs, toProbe = 0;
    QObject::connect(engine, &detect::cAutoComm::StartDetect, [&](int, int) {
        sentThisTry = false;
        tryStart = bench::Clock::now();
        between += bench::Ms(tryStart - tryEnd) - detect::cAutoComm::kNextTryMs;
    });
    QObject::connect(engine, &detect::cAutoComm::EndDetect, [&](int port, int baud, bool ok) {
        ++sweep.tries;
        if (ok) {
            sweep.found = true;
            sweep.foundPort = port;
            sweep.foundBaud = baud;
            sweep.scheduleMs +=
                bench::Ms(lib.LastRead() - sent) + 3 * serial::cComm::kPollMs + detect::cAutoComm::kSettleMs;
            return;
        }
        const int window = sentThisTry ? detect::cAutoComm::AnswerWindowMs(probeBytes, baud) : 0;
        sweep.scheduleMs += window + detect::cAutoComm::kNextTryMs;
        tryEnd = bench::Clock::now();
        inside += bench::Ms(tryEnd - tryStart) - window;
        if (sentThisTry) toProbe += bench::Ms(sent - tryStart);
    });
    QObject::connect(engine, &detect::cAutoComm::AllOK, [&] {
        end = bench::Clock::now();
        done = true;
    });
    WaitUntil([&] { return done; }, kGiveUpMs);
    if (transport) transport->Stop();
    if (!done) {
        std::fprintf(stderr, "detect: no end of detection within %d ms\n", kGiveUpMs);
        return {};
    }
    sweep.wallMs = bench::Ms(end - start);
    // The first try starts after the settle interval, not after a next-try pause.
    between += detect::cAutoComm::kNextTryMs;
    std::fprintf(
        stderr,
        "detect: beyond the schedule: %.1f ms inside the tries (%.1f ms of it from a try's start to its probe), "
        "%.1f ms between them\n",
        inside, toProbe, between);
    return sweep;
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = static_cast<int>(bench::Option(argc, argv, "reps", 3));
    bench::WindowProgram program(argc, argv, "detect");

    std::string measured;
    bool met = true;
    // --module=0 or --module=1 runs one of the two cases alone.
    const long only = bench::Option(argc, argv, "module", -1);
    for (const bool withModule : {false, true}) {
        if (only >= 0 && (only != 0) != withModule) continue;
        std::vector<double> ratios, over;
        double schedule = 0;
        for (int i = 0; i < reps; ++i) {
            const Sweep s = RunOnce(withModule);
            const bool right = s.wallMs > 0 && s.found == withModule &&
                               (!withModule || (s.foundPort == kModulePort && s.foundBaud == 115200));
            std::fprintf(stderr, "detect: %s run %d: %d tries, wall %.1f ms, schedule %.1f ms, ratio %.4f%s\n",
                         withModule ? "module at 115200 on COM3" : "no module", i + 1, s.tries, s.wallMs, s.scheduleMs,
                         s.scheduleMs > 0 ? s.wallMs / s.scheduleMs : 0.0, right ? "" : " (WRONG OUTCOME)");
            met = met && right;
            if (!right) continue;
            ratios.push_back(s.wallMs / s.scheduleMs);
            over.push_back(s.wallMs - s.scheduleMs);
            schedule = s.scheduleMs;
        }
        const bench::Summary r = bench::Summarize(ratios), o = bench::Summarize(over);
        met = met && !ratios.empty() && r.max < kGoalRatio;
        if (!measured.empty()) measured += "; ";
        measured += std::string(withModule ? "found at 115200 on COM3" : "no module, 4 ptys") + " (schedule " +
                    bench::Fixed(schedule / 1000, 2) + " s): ratio median " + bench::Fixed(r.median, 4) + ", worst " +
                    bench::Fixed(r.max, 4) + " (" + bench::Fixed(o.max, 0) + " ms over)";
    }
    bench::PrintResult("detection sweep (" + bench::Count(reps, "run") + " each)", measured, "ratio < 1.05", met);
    return 0;
}
