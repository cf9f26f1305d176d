// One exchange with fast replies: a read of the four temperatures (8-byte
// request, 13-byte reply) through the line layer and the real line library,
// against kv27-sim --wire, which paces its pseudo-terminal like a cable, at
// 9600 and at 115200 bit/s. Timed from the moment the request's first byte
// is written to the moment its decoded value reaches the request's done
// callback: what a program on the line layer waits for one reading.
//
// The goal counts what the line itself takes: both frames on the wire, the
// 3.5-character silence that ends the reply (a reply is complete only once
// the line has stayed quiet that long), the module's turnaround, and 3 ms of
// our own (the 1 ms read step, the tick's resolution, the event loop).
#include "BenchSupport.h"
#include "SimProcess.h"
#include "StampingLibrary.h"

#include "line/Exchange.h"
#include "line/Line.h"
#include "protocol/RegisterMap.h"
#include "serial/PortMap.h"
#include "serial/QtSerialLibrary.h"
#include "serial/WireTime.h"
#include "serial/cComm.h"

#include <QCoreApplication>

#include <array>
#include <cstdio>
#include <optional>
#include <random>

namespace {

constexpr int kCom = 1;
constexpr std::size_t kRequestBytes = 8;
constexpr std::size_t kReplyBytes = 13;
constexpr int kTurnaroundMs = 3;  // kv27-sim --wire's default
constexpr double kOwnMs = 3;
constexpr int kGiveUpMs = 2000;
// Requests start at random moments after the last one ended, as a
// program's own work between readings would make them.
constexpr int kLongestPauseMs = 10;
// What the module is told to report, and what every reading must decode to.
constexpr const char* kTemps = "21.5,-3.2,40.0,0.7";
constexpr std::array<std::int16_t, 4> kTenths = {215, -32, 400, 7};

struct Rate {
    std::vector<double> ms;
    std::vector<double> tailMs;  // from the read that brought the reply's last bytes to the decoded value
    int lost = 0;
    int misread = 0;
    double goalMs = 0;
    double lineMs = 0;  // wire, silence and turnaround: what no program can beat
    bool opened = false;
};

Rate Measure(long baud, int reps) {
    Rate rate;
    SimProcess sim;
    if (!sim.Start(KV27_SIM_PATH, {"--wire", "--baud", std::to_string(baud), "--temps", kTemps})) {
        std::fprintf(stderr, "exchange: kv27-sim did not start\n");
        return rate;
    }
    serial::QtSerialLibrary library(serial::PortMap({{kCom, QString::fromStdString(sim.Device())}}, {}));
    bench::StampingLibrary stamping(library);
    line::Line line(stamping);
    line.Open(kCom, static_cast<std::int32_t>(baud), 0, 0);
    if (!line.PortOpen()) {
        std::fprintf(stderr, "exchange: %s did not open at %ld bit/s\n", sim.Device().c_str(), baud);
        return rate;
    }
    rate.opened = true;
    line.SetFastReplies(true);
    const serial::LineFormat format = line.Port().Format();
    rate.lineMs =
        static_cast<double>(serial::WireUs(kRequestBytes + kReplyBytes, format) + serial::SilenceUs(format)) / 1000.0 +
        kTurnaroundMs;
    rate.goalMs = rate.lineMs + kOwnMs;

    std::mt19937 rng(27);
    std::uniform_int_distribution<int> pause(1, kLongestPauseMs);
    for (int i = 0; i < reps; ++i) {
        RunFor(pause(rng));
        bool ended = false;
        bench::Clock::time_point decodedAt{};
        std::optional<std::array<std::int16_t, 4>> value;
        line::Request r;
        r.frame = kv27::RequestFrame(kv27::ReadAllTemperatures(1));
        r.echo = false;
        r.done = [&](const line::Result& result) {
            const Bytes& reply = result.reply;
            if (result.outcome == line::Outcome::Answered) {
                std::array<std::int16_t, 4> t{};
                bool whole = true;
                for (int ch = 1; ch <= 4; ++ch) {
                    const auto v = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
                    whole = whole && v.has_value();
                    t[static_cast<std::size_t>(ch - 1)] = v.value_or(0);
                }
                if (whole) value = t;
            }
            decodedAt = bench::Clock::now();
            ended = true;
        };
        line.Exchange().Submit(std::move(r));
        WaitUntil([&] { return ended; }, kGiveUpMs);
        if (!ended || !value) {
            ++rate.lost;
            continue;
        }
        if (*value != kTenths) ++rate.misread;
        rate.ms.push_back(bench::Ms(decodedAt - stamping.LastWrite()));
        rate.tailMs.push_back(bench::Ms(decodedAt - stamping.LastRead()));
    }
    line.Close();
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = static_cast<int>(bench::Option(argc, argv, "reps", 300));
    QCoreApplication app(argc, argv);
    for (const long baud : {9600L, 115200L}) {
        const Rate r = Measure(baud, reps);
        const bench::Summary s = bench::Summarize(r.ms);
        const bench::Summary tail = bench::Summarize(r.tailMs);
        std::fprintf(stderr,
                     "exchange: %ld bit/s: %zu exchanges, %d lost, %d misread; first byte out to decoded value "
                     "min %.2f median %.2f p90 %.2f p99 %.2f max %.2f ms; the line's own %.2f ms, goal %.2f ms; "
                     "from the read that brought the last bytes to the decoded value: median %.2f ms, max %.2f ms\n",
                     baud, s.n, r.lost, r.misread, s.min, s.median, s.p90, s.p99, s.max, r.lineMs, r.goalMs,
                     tail.median, tail.max);
        const bool met = r.opened && s.n > 0 && r.lost == 0 && r.misread == 0 && s.median <= r.goalMs;
        std::string measured = "median " + bench::Fixed(s.median, 2) + " ms, p90 " + bench::Fixed(s.p90, 2) + ", max " +
                               bench::Fixed(s.max, 2) + " (line's own " + bench::Fixed(r.lineMs, 2) +
                               ", ours median +" + bench::Fixed(s.median - r.lineMs, 2) +
                               "; last bytes read to value median " + bench::Fixed(tail.median, 2) + ")";
        if (r.lost || r.misread)
            measured += "; " + std::to_string(r.lost) + " lost, " + std::to_string(r.misread) + " misread";
        if (!r.opened) measured = "the port did not open";
        bench::PrintResult("one exchange, read of 4 temperatures, fast replies, at " + std::to_string(baud) +
                               " bit/s (" + bench::Count(static_cast<long>(s.n), "exchange") + ")",
                           measured,
                           "median <= " + bench::Fixed(r.goalMs, 2) +
                               " ms: wire of 8 + 13 bytes + 3.5-char silence + turnaround 3 + 3",
                           met);
    }
    return 0;
}
