// The whole process: `kv27-ctl read temps` against mbpoll reading the same
// four holding registers (0x0028 to 0x002B) once, on the same pseudo-terminal
// of one kv27-sim --wire, at the same rate, alternated so that both meet the
// same load. Wall time per process from just before posix_spawn to the
// wait's return; the figure is the median of the ratio of each pair. Every
// run must read the module's temperatures, in both programs.
#include "BenchSupport.h"
#include "ChildProcess.h"
#include "SimProcess.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace {

// What the module is told to report, in tenths, and its --temps text.
constexpr const char* kTemps = "21.5,-3.2,40.0,0.7";
constexpr std::array<long, 4> kTenths = {215, -32, 400, 7};

// kv27-ctl's table: "temperatures CH1  21.5".
bool CtlReadsTemps(const std::string& out) {
    static const std::regex line(R"(CH([1-4])\s+(-?\d+)\.(\d))");
    std::array<bool, 4> seen{};
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        const auto ch = static_cast<std::size_t>(std::stoi((*it)[1]) - 1);
        const long whole = std::stol((*it)[2]);
        const long tenths = whole * 10 + ((*it)[2].str()[0] == '-' ? -1 : 1) * std::stol((*it)[3]);
        if (tenths != kTenths[ch]) return false;
        seen[ch] = true;
    }
    return seen == std::array<bool, 4>{true, true, true, true};
}

// mbpoll's lines: "[41]: \t215", a negative one "[42]: \t65504 (-32)".
bool MbpollReadsTemps(const std::string& out) {
    static const std::regex line(R"(\[(4[1-4])\]:\s+(\d+)(?:\s+\((-?\d+)\))?)");
    std::array<bool, 4> seen{};
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        const auto ch = static_cast<std::size_t>(std::stoi((*it)[1]) - 41);
        const long value = (*it)[3].matched ? std::stol((*it)[3]) : std::stol((*it)[2]);
        if (value != kTenths[ch]) return false;
        seen[ch] = true;
    }
    return seen == std::array<bool, 4>{true, true, true, true};
}

struct Pairs {
    std::vector<double> ctl, peer, ratio;
    int failed = 0;  // runs that did not end 0 or did not read the module's values
    bool ran = false;
};

Pairs Measure(long baud, int runs, const std::string& mbpoll) {
    Pairs p;
    SimProcess sim;
    if (!sim.Start(KV27_SIM_PATH, {"--wire", "--baud", std::to_string(baud), "--temps", kTemps})) {
        std::fprintf(stderr, "ctl: kv27-sim did not start\n");
        return p;
    }
    const std::string rate = std::to_string(baud);
    const std::vector<std::string> ctl = {KV27_CTL_PATH, "--port", sim.Device(), "--baud", rate, "read", "temps"};
    // Holding registers, 1-based references as mbpoll counts by default:
    // reference 41 is register 0x0028.
    const std::vector<std::string> peer = {mbpoll, "-m", "rtu", "-a", "1",  "-b", rate, "-P", "none",      "-s",
                                           "1",    "-t", "4",   "-r", "41", "-c", "4",  "-1", sim.Device()};
    p.ran = true;
    for (int i = 0; i < runs; ++i) {
        // Who goes first alternates too: neither always starts on a line the
        // other has just left.
        bench::ChildRun a, b;
        if (i % 2 == 0) {
            a = bench::RunChild(ctl);
            b = bench::RunChild(peer);
        } else {
            b = bench::RunChild(peer);
            a = bench::RunChild(ctl);
        }
        const bool ctlOk = a.exitCode == 0 && CtlReadsTemps(a.out);
        const bool peerOk = b.exitCode == 0 && MbpollReadsTemps(b.out);
        if (!ctlOk) std::fprintf(stderr, "ctl: kv27-ctl run %d: exit %d, printed: %s\n", i, a.exitCode, a.out.c_str());
        if (!peerOk) std::fprintf(stderr, "ctl: mbpoll run %d: exit %d, printed: %s\n", i, b.exitCode, b.out.c_str());
        if (!ctlOk || !peerOk) {
            ++p.failed;
            continue;
        }
        p.ctl.push_back(a.wallMs);
        p.peer.push_back(b.wallMs);
        p.ratio.push_back(a.wallMs / b.wallMs);
    }
    return p;
}

// The start alone, for scale: each program's --help loads its libraries and
// exits, with no port and no line. Alternated as the reads are.
std::pair<double, double> StartAlone(int runs, const std::string& mbpoll) {
    std::vector<double> ctl, peer;
    for (int i = 0; i < runs; ++i) {
        ctl.push_back(bench::RunChild({KV27_CTL_PATH, "--help"}).wallMs);
        peer.push_back(bench::RunChild({mbpoll, "-h"}).wallMs);
    }
    return {bench::Summarize(ctl).median, bench::Summarize(peer).median};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(bench::Option(argc, argv, "runs", 30));
    const std::string mbpoll = bench::FindProgram("mbpoll");
    if (mbpoll.empty()) std::fprintf(stderr, "ctl: mbpoll is not installed (scripts/deps.sh installs it)\n");
    const auto [ctlStart, peerStart] = mbpoll.empty() ? std::pair{0.0, 0.0} : StartAlone(runs, mbpoll);
    std::fprintf(stderr, "ctl: start alone (--help, -h): kv27-ctl median %.1f ms, mbpoll median %.1f ms\n", ctlStart,
                 peerStart);
    for (const auto& [baud, goal] : {std::pair{9600L, 1.0}, std::pair{115200L, 1.5}}) {
        const Pairs p = mbpoll.empty() ? Pairs{} : Measure(baud, runs, mbpoll);
        const bench::Summary r = bench::Summarize(p.ratio), c = bench::Summarize(p.ctl), m = bench::Summarize(p.peer);
        std::fprintf(stderr,
                     "ctl: %ld bit/s: %zu pairs, %d failed; kv27-ctl median %.1f ms (min %.1f, max %.1f), "
                     "mbpoll median %.1f ms (min %.1f, max %.1f); ratio median %.3f (min %.3f, max %.3f)\n",
                     baud, r.n, p.failed, c.median, c.min, c.max, m.median, m.min, m.max, r.median, r.min, r.max);
        const bool met = p.ran && p.failed == 0 && r.n > 0 && r.median <= goal;
        std::string measured = "ratio median " + bench::Fixed(r.median, 2) + " (kv27-ctl " + bench::Fixed(c.median, 1) +
                               " ms, mbpoll " + bench::Fixed(m.median, 1) +
                               " ms; start alone, --help: " + bench::Fixed(ctlStart, 1) + " against " +
                               bench::Fixed(peerStart, 1) + " ms)";
        if (p.failed) measured += "; " + std::to_string(p.failed) + " runs failed";
        if (!p.ran) measured = mbpoll.empty() ? "mbpoll not installed" : "kv27-sim did not start";
        bench::PrintResult("kv27-ctl read temps vs mbpoll -1, whole process, at " + std::to_string(baud) + " bit/s (" +
                               bench::Count(runs, "run") + " each, alternated)",
                           measured, "median ratio <= " + bench::Fixed(goal, 1), met);
    }
    return 0;
}
