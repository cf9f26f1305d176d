// Lines over the network against the same module on a cable, side by side in
// one run, all against kv27-sim --wire (its line paced like a cable):
//   one read of the four temperatures through a raw device server
//   (rtu+tcp://), a Modbus TCP gateway (tcp://) and a device server that
//   takes line settings (rfc2217://), each against the same read on the
//   pseudo-terminal, requests taking turns over the four lines, at 9600 and
//   115200 bit/s; timed from the request's first byte written to its decoded
//   value, as bench-exchange times it;
//   a scan of stations 1 to 247 at 9600 through the gateway and through the
//   raw device server, one module at 247: the time from one request to the
//   next where the station was silent;
//   kv27-ctl read temps over rtu+tcp:// as a whole process against the same
//   read on the pseudo-terminal, alternated.
#include "BenchSupport.h"
#include "ChildProcess.h"
#include "SimProcess.h"
#include "StampingLibrary.h"

#include "line/Exchange.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "net/NetworkLibrary.h"
#include "protocol/RegisterMap.h"
#include "scan/StationScan.h"
#include "serial/PortMap.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QCoreApplication>

#include <array>
#include <cstdio>
#include <memory>
#include <regex>
#include <set>

namespace {

// The COM number under which each Client maps its one port; every Client builds its own PortMap,
// so all four lines can use the same number at once.
constexpr int kCom = 1;
// Upper bound for waiting on the listening line, on one read, and on a scan to start.
constexpr int kGiveUpMs = 2000;
constexpr int kScanGiveUpMs = 60000;
// A network line passes when its median read time is at most the pty median plus this; the result
// text spells the goal as "+ 2 ms".
constexpr double kGoalOverMs = 2.0;
// Goal for the mean time per silent address in Scans, printed as "mean <= 30 ms".
constexpr double kGoalScanMs = 30.0;
// Goal for the median of the per-pair ratios of network time to pty time in WholeProcess.
constexpr double kGoalCtlRatio = 1.2;
// Both the one module's station and the last address scanned, so the only answering station is the
// scan's last and every earlier address is silent.
constexpr int kLastStation = 247;
// Passed to kv27-sim as --temps; kTenths holds the same four values in tenths (21.5 gives 215,
// -3.2 gives -32), and ReadOnce compares replies with kTenths, so the two must change together.
constexpr const char* kTemps = "21.5,-3.2,40.0,0.7";
constexpr std::array<std::int16_t, 4> kTenths = {215, -32, 400, 7};

struct Kind {
    const char* name;
    const char* mode;    // kv27-sim --listen-mode; empty: the pseudo-terminal itself
    const char* scheme;  // the port's
};
// Order matters: index 0 must stay the pty, because Exchanges uses ms[0] and lost[0] as the cable
// reference, and Scans picks the gateway and the raw server by index.
const std::array<Kind, 4> kKinds = {{{"serial pty", "", ""},
                                     {"rtu+tcp", "raw", "rtu+tcp"},
                                     {"tcp (gateway)", "mbap", "tcp"},
                                     {"rfc2217", "rfc2217", "rfc2217"}}};

// "listening on 127.0.0.1:40123 (raw)" after the device: the port.
std::uint16_t ListenedPort(SimProcess& sim) {
    // The greedy .* runs to the last colon before " (", so the group captures only the port
    // digits; the regex is static so it is compiled once.
    static const std::regex line(R"(listening on .*:(\d+) \()");
    std::smatch m;
    // Only the next line of the simulator's output is examined; if it is not the listening line,
    // or nothing arrives within kGiveUpMs, the result is 0.
    const std::string text = sim.ReadLine(kGiveUpMs);
    // 0 stands for no port found, and Start treats it as a failed start.
    return std::regex_search(text, m, line) ? static_cast<std::uint16_t>(std::stoi(m[1])) : 0;
}

// One module and the name of its line: a pseudo-terminal, or a network line
// in front of one.
struct Module {
    SimProcess sim;
    std::string port;

    // Extra arguments go after the fixed ones; Scan uses this to set the module's station.
    bool Start(const Kind& kind, long baud, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--wire", "--baud", std::to_string(baud), "--temps", kTemps};
        args.insert(args.end(), extra.begin(), extra.end());
        // An empty mode marks the pty kind, which gets no listener; port 0 lets the simulator
        // choose a free port, which it reports on the listening line.
        if (*kind.mode) args.insert(args.end(), {"--listen", "127.0.0.1:0", "--listen-mode", kind.mode});
        if (!sim.Start(KV27_SIM_PATH, args)) return false;
        if (!*kind.mode) {
            // For the pty kind the port is the simulator's device path itself.
            port = sim.Device();
            return true;
        }
        const std::uint16_t listened = ListenedPort(sim);
        port = std::string(kind.scheme) + "://127.0.0.1:" + std::to_string(listened);
        return listened != 0;
    }
};

// A line of the program's own over one module's port.
struct Client {
    // Members are constructed in declaration order and each library wraps the one above it, so
    // serial, network, stamping and line must stay in this order; stamping records the write time
    // that ReadOnce measures from.
    serial::QtSerialLibrary serial;
    net::NetworkLibrary network{serial};
    bench::StampingLibrary stamping{network};
    line::Line line{stamping};

    // The map sends kCom to this client's port string, so the Line opens it by number.
    explicit Client(const std::string& port) : serial(serial::PortMap({{kCom, QString::fromStdString(port)}}, {})) {}
    bool Open(long baud) {
        line.Open(kCom, static_cast<std::int32_t>(baud), 0, 0);
        line.SetFastReplies(true);
        // Success is read back from PortOpen rather than from Open.
        return line.PortOpen();
    }
};

// One read; its time from the first byte written to the decoded value, or
// nothing when it was lost or misread.
std::optional<double> ReadOnce(Client& c) {
    bool ended = false;
    bool good = false;
    bench::Clock::time_point decodedAt{};
    line::Request r;
    // Every read asks station 1 for all four temperatures in one request.
    r.frame = kv27::RequestFrame(kv27::ReadAllTemperatures(1));
    r.echo = false;
    // Runs once per request with any outcome; a read counts as good only when it was answered and
    // all four channels equal kTenths.
    r.done = [&](const line::Result& result) {
        if (result.outcome == line::Outcome::Answered) {
            good = true;
            // Channels are numbered 1 to 4 here, kTenths from 0, hence ch - 1.
            for (int ch = 1; ch <= 4; ++ch)
                good = good && kv27::SignedAt(result.reply, kv27::ChannelValueHigh(ch)) ==
                                   kTenths[static_cast<std::size_t>(ch - 1)];
        }
        // The decode time is stamped for every outcome, but it is used only when the read was
        // good.
        decodedAt = bench::Clock::now();
        ended = true;
    };
    c.line.Exchange().Submit(std::move(r));
    // Waits at most kGiveUpMs for the callback; a read still unfinished by then counts as lost.
    WaitUntil([&] { return ended; }, kGiveUpMs);
    if (!ended || !good) return std::nullopt;
    // Only one request is in flight, so the stamping layer's last write belongs to this request.
    return bench::Ms(decodedAt - c.stamping.LastWrite());
}

void Exchanges(long baud, int reps) {
    std::array<Module, kKinds.size()> modules;
    std::array<std::unique_ptr<Client>, kKinds.size()> clients;
    std::array<std::vector<double>, kKinds.size()> ms;
    std::array<int, kKinds.size()> lost{};
    // One failed start or open stops all reads, but every kind's report still prints with "a line
    // did not open".
    bool opened = true;
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        if (!modules[k].Start(kKinds[k], baud)) {
            std::fprintf(stderr, "netline: kv27-sim (%s) did not start\n", kKinds[k].name);
            opened = false;
            // The client is left null for this kind; no read touches it, because opened is now
            // false.
            continue;
        }
        clients[k] = std::make_unique<Client>(modules[k].port);
        if (!clients[k]->Open(baud)) {
            std::fprintf(stderr, "netline: %s did not open\n", modules[k].port.c_str());
            opened = false;
        }
    }
    // Turns: every line meets the same moment's load.
    for (int i = 0; opened && i < reps; ++i) {
        for (std::size_t k = 0; k < kKinds.size(); ++k) {
            // The pause before each read cycles through 1, 2, 3, 4, 5 and repeats; all four lines
            // get the same value within a round.
            RunFor(1 + i % 5);
            if (const auto t = ReadOnce(*clients[k]))
                ms[k].push_back(*t);
            else
                ++lost[k];
        }
    }
    // The pty's figures are the reference for every network kind, so the report loop starts at 1.
    const bench::Summary cable = bench::Summarize(ms[0]);
    for (std::size_t k = 1; k < kKinds.size(); ++k) {
        const bench::Summary s = bench::Summarize(ms[k]);
        std::fprintf(stderr,
                     "netline: %ld bit/s, %s: %zu reads, %d lost; median %.2f ms (p90 %.2f, max %.2f); serial pty "
                     "median %.2f ms (%d lost)\n",
                     baud, kKinds[k].name, s.n, lost[k], s.median, s.p90, s.max, cable.median, lost[0]);
        // Any loss on either line fails the kind; for example, a pty median of 3.10 and a network
        // median of 4.90 pass, since 4.90 <= 5.10.
        const bool met =
            opened && s.n > 0 && cable.n > 0 && lost[k] == 0 && lost[0] == 0 && s.median <= cable.median + kGoalOverMs;
        std::string measured = "median " + bench::Fixed(s.median, 2) + " ms, p90 " + bench::Fixed(s.p90, 2) +
                               " (serial pty " + bench::Fixed(cable.median, 2) + ": " +
                               (s.median >= cable.median ? "+" : "") + bench::Fixed(s.median - cable.median, 2) + ")";
        if (lost[k] || lost[0])
            measured += "; " + std::to_string(lost[k]) + " lost (pty " + std::to_string(lost[0]) + ")";
        // When a line failed to open, this text replaces the figures, which would describe no
        // reads.
        if (!opened) measured = "a line did not open";
        bench::PrintResult(std::string("network line, one read of 4 temperatures, ") + kKinds[k].name + " at " +
                               std::to_string(baud) + " bit/s (" + bench::Count(static_cast<long>(s.n), "read") +
                               ", taking turns with the pty)",
                           measured, "median <= serial pty + 2 ms", met);
    }
}

// ok means the scan reached its end; found means exactly one station was found and it was
// kLastStation; silentMs holds one gap per silent address.
struct ScanRun {
    bool ok = false;
    bool found = false;
    int windowMs = 0;
    std::vector<double> silentMs;
};

ScanRun Scan(const Kind& kind) {
    ScanRun run;
    Module module;
    // The module answers only at kLastStation, so every address before it should stay silent.
    if (!module.Start(kind, 9600, {"--address", std::to_string(kLastStation)})) return run;
    Client client(module.port);
    if (!client.Open(9600)) return run;
    // The lease is held until Scan returns; the engine starts only once the lease reports it is
    // ready.
    std::unique_ptr<line::Lease> lease = client.line.Borrow();
    scan::StationScan engine;
    std::vector<std::pair<int, bench::Clock::time_point>> sends;
    std::set<int> heard;
    bool done = false;
    // Records each request's address and send time; the silent gaps are derived from consecutive
    // entries.
    QObject::connect(&engine, &scan::StationScan::Sent,
                     [&](int address, const Bytes&) { sends.emplace_back(address, bench::Clock::now()); });
    QObject::connect(&engine, &scan::StationScan::Heard, [&](const scan::Station& s) { heard.insert(s.address); });
    QObject::connect(&engine, &scan::StationScan::Ended, [&](scan::ScanEnd) { done = true; });
    bool started = false;
    lease->WhenReady([&] {
        // Scans addresses 1 to kLastStation with the default turnaround.
        started = engine.Start(*lease, client.line.Port().Format(),
                               {1, kLastStation, scan::timing::kDefaultTurnaroundMs, false});
    });
    // If the scan never starts, done stays false after the second wait and the run returns with ok
    // unset.
    WaitUntil([&] { return started; }, kGiveUpMs);
    WaitUntil([&] { return done; }, kScanGiveUpMs);
    if (!done) return run;
    run.ok = true;
    // Requires the engine's count to be exactly one and that one to be kLastStation.
    run.found = engine.FoundCount() == 1 && heard.count(kLastStation);
    run.windowMs = engine.WindowMs();
    // Each unheard address gives the time to the next request, for example a send to 5 at t and to
    // 6 at t + 29.4 gives 29.4; the last send has no successor and is skipped.
    for (std::size_t i = 0; i + 1 < sends.size(); ++i)
        if (!heard.count(sends[i].first)) run.silentMs.push_back(bench::Ms(sends[i + 1].second - sends[i].second));
    return run;
}

void Scans() {
    // The gateway (kKinds[2]) runs first, then the raw device server (kKinds[1]), each with its
    // own module and client.
    for (const Kind& kind : {kKinds[2], kKinds[1]}) {
        const ScanRun r = Scan(kind);
        double sum = 0;
        for (const double t : r.silentMs) sum += t;
        // The mean is summed here by hand; it is 0 with no samples, and met then fails on s.n > 0.
        const double mean = r.silentMs.empty() ? 0 : sum / static_cast<double>(r.silentMs.size());
        const bench::Summary s = bench::Summarize(r.silentMs);
        std::fprintf(stderr,
                     "netline: scan through %s at 9600: %zu silent addresses, mean %.2f ms, max %.2f; "
                     "module at 247 %s\n",
                     kind.name, s.n, mean, s.max, r.found ? "found" : "NOT FOUND");
        const bool met = r.ok && r.found && s.n > 0 && mean <= kGoalScanMs;
        std::string measured = bench::Fixed(mean, 2) + " ms mean (window " + std::to_string(r.windowMs) + " ms), p90 " +
                               bench::Fixed(s.p90, 2) + ", worst " + bench::Fixed(s.max, 2);
        if (!r.found) measured += "; the module at 247 was not found";
        // When the scan never ended, this replaces the figures.
        if (!r.ok) measured = "the scan did not run";
        bench::PrintResult(
            std::string("network line, scan 1 to 247 at 9600 through ") + kind.name + ": ms per silent address",
            measured, "mean <= 30 ms", met);
    }
}

// kv27-ctl's table has one line per channel: "temperatures CH1  21.5".
bool ReadsTemps(const std::string& out) { return out.find("CH1  21.5") != std::string::npos; }

void WholeProcess(int runs) {
    Module cable, network;
    // Both modules run at 9600; the network module is the raw device server (rtu+tcp).
    if (!cable.Start(kKinds[0], 9600) || !network.Start(kKinds[1], 9600)) {
        bench::PrintResult("kv27-ctl read temps over rtu+tcp:// vs the serial pty, whole process, 9600 bit/s",
                           "kv27-sim did not start", "median ratio <= 1.2", false);
        return;
    }
    std::vector<double> overNet, overPty, ratio;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const auto run = [](const std::string& port) {
            return bench::RunChild({KV27_CTL_PATH, "--port", port, "read", "temps"});
        };
        bench::ChildRun a, b;
        // Even runs start with the network line, odd runs with the pty, so neither line always
        // goes first; a always holds the network run and b the pty run.
        if (i % 2 == 0) {
            a = run(network.port);
            b = run(cable.port);
        } else {
            b = run(cable.port);
            a = run(network.port);
        }
        // A pair counts only when both processes exit with 0 and both printed channel 1's value;
        // otherwise the pair is dropped and counted as failed.
        if (a.exitCode != 0 || b.exitCode != 0 || !ReadsTemps(a.out) || !ReadsTemps(b.out)) {
            ++failed;
            continue;
        }
        overNet.push_back(a.wallMs);
        overPty.push_back(b.wallMs);
        // Each pair gives its own ratio, and the goal is judged on the median of these ratios, not
        // on the ratio of the two medians.
        ratio.push_back(a.wallMs / b.wallMs);
    }
    const bench::Summary r = bench::Summarize(ratio), n = bench::Summarize(overNet), p = bench::Summarize(overPty);
    std::fprintf(stderr, "netline: kv27-ctl: %zu pairs, %d failed; rtu+tcp median %.1f ms, pty %.1f ms, ratio %.3f\n",
                 r.n, failed, n.median, p.median, r.median);
    std::string measured = "ratio median " + bench::Fixed(r.median, 3) + " (rtu+tcp " + bench::Fixed(n.median, 1) +
                           " ms, pty " + bench::Fixed(p.median, 1) + " ms)";
    if (failed) measured += "; " + std::to_string(failed) + " runs failed";
    bench::PrintResult("kv27-ctl read temps over rtu+tcp:// vs the serial pty, whole process, 9600 bit/s (" +
                           bench::Count(runs, "run") + " each, alternated)",
                       measured, "median ratio <= 1.2", failed == 0 && r.n > 0 && r.median <= kGoalCtlRatio);
}

}  // namespace

int main(int argc, char** argv) {
    // Both counts are read from the options before QCoreApplication is constructed.
    const int reps = static_cast<int>(bench::Option(argc, argv, "reps", 100));
    const int runs = static_cast<int>(bench::Option(argc, argv, "runs", 20));
    QCoreApplication app(argc, argv);
    // Each rate gets fresh modules and clients, started and ended inside its own Exchanges call.
    for (const long baud : {9600L, 115200L}) Exchanges(baud, reps);
    Scans();
    WholeProcess(runs);
    // Returns 0 even when goals are missed; each result is reported through PrintResult.
    return 0;
}
