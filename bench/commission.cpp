// A commissioning cycle: `kv27-ctl commission` from a factory-set module
// (9600 8N1, station 1, offsets 0) to one verified at the profile's
// settings (station 7, 19200, EVEN, 1 stop bit, four offsets), against a
// fresh kv27-sim --wire each run, so that every byte takes its time on the
// line. The figure is the whole process, start to exit: an upper bound of
// the line time one module costs at the station.
#include "BenchSupport.h"
#include "ChildProcess.h"
#include "SimProcess.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr double kGoalMs = 3000;
constexpr const char* kProfile =
    R"({"format":"kv27-profile","version":1,"station":7,"baud":19200,"parity":"EVEN","stop_bits":"1",)"
    R"("offsets":[0.5,-0.3,0,1.2]})";

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(bench::Option(argc, argv, "runs", 10));
    char dir[] = "/tmp/kv27-bench-commission-XXXXXX";
    if (!::mkdtemp(dir)) return 1;
    const std::string plan = std::string(dir) + "/plan.json";
    std::ofstream(plan) << kProfile;
    std::vector<double> cycles;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        SimProcess sim;
        if (!sim.Start(KV27_SIM_PATH, {"--wire"})) {
            ++failed;
            continue;
        }
        const bench::ChildRun run =
            bench::RunChild({KV27_CTL_PATH, "--port", sim.Device(), "--json", "commission", plan});
        const bool ok = run.exitCode == 0 && run.out.find("\"result\":\"ok\"") != std::string::npos;
        if (!ok) {
            std::fprintf(stderr, "commission: run %d: exit %d, printed: %s\n", i, run.exitCode, run.out.c_str());
            ++failed;
            continue;
        }
        cycles.push_back(run.wallMs);
    }
    ::unlink(plan.c_str());
    ::rmdir(dir);
    const bench::Summary s = bench::Summarize(cycles);
    std::fprintf(stderr, "commission: %zu cycles, %d failed; median %.0f ms (min %.0f, max %.0f)\n", s.n, failed,
                 s.median, s.min, s.max);
    bench::PrintResult("commissioning cycle, factory module to verified at station 7, 19200 EVEN, 4 offsets (" +
                           bench::Count(runs, "run") + ", kv27-ctl commission, whole process)",
                       "median " + bench::Fixed(s.median, 0) + " ms, max " + bench::Fixed(s.max, 0) + " ms" +
                           (failed ? "; " + std::to_string(failed) + " runs failed" : std::string()),
                       "median <= 3000 ms per module", failed == 0 && s.n > 0 && s.median <= kGoalMs);
    return 0;
}
