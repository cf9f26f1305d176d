// A three-point calibration (0, 50, 100 °C) of one module with kv27-ctl
// calibrate --points, against kv27-sim in a bath the benchmark moves at each
// prompt, the module on a paced line (--wire, 9600 8N1). The bath and the
// stability windows take what the technician's procedure takes; the figure
// is what the run costs the bus: its requests (from --stats) times the line
// time of one exchange (an 8-byte request, a 13-byte reply and the
// turnaround), the share of the line a station's other users lose.
#include "BenchSupport.h"
#include "SimProcess.h"
#include "serial/WireTime.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

extern char** environ;

namespace {

constexpr double kGoalBusMs = 10000;  // a tenth of the bus for the length of a short run
constexpr int kRunBoundMs = 180000;
constexpr int kTurnaroundMs = 3;  // kv27-sim --wire's default
constexpr std::size_t kRequestBytes = 8;
constexpr std::size_t kReplyBytes = 13;

struct Run {
    bool ok = false;
    long requests = 0;
    double wallMs = 0;
};

// Runs the tool, answering each prompt: the bath to the point, then the
// references; its output read line by line, its --stats counted.
Run Calibrate(SimProcess& sim) {
    Run run;
    int in[2], err[2];
    if (::pipe(in) != 0 || ::pipe(err) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    // The result and --stats come on standard output: read with the prompts.
    posix_spawn_file_actions_adddup2(&actions, err[1], STDOUT_FILENO);
    std::vector<std::string> args = {KV27_CTL_PATH, "calibrate",  "--points", "0,50,100", "--port",
                                     sim.Device(),  "--interval", "1000",     "--stats"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const auto start = bench::Clock::now();
    const int rc = posix_spawn(&pid, KV27_CTL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(err[1]);
    const std::regex prompt(R"(^point \d+/\d+: as (found|left) at (-?[0-9.]+) )");
    const std::regex stats(R"(^stats all: sent (\d+),)");
    std::string line;
    char c = 0;
    pollfd p{err[0], POLLIN, 0};
    while (rc == 0 && ::poll(&p, 1, kRunBoundMs) > 0 && ::read(err[0], &c, 1) == 1) {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        std::fprintf(stderr, "%s\n", line.c_str());  // the tool's own words, for the log
        std::smatch m;
        if (std::regex_search(line, m, prompt)) {
            const std::string t = m[2];
            sim.WriteLine(t);
            sim.ReadLine(kRunBoundMs);  // "bath T": the module reads it now
            const std::string refs = t + "," + t + "," + t + ",\n";
            if (::write(in[1], refs.data(), refs.size()) != static_cast<ssize_t>(refs.size())) break;
        } else if (std::regex_search(line, m, stats)) {
            run.requests = std::stol(m[1]);
        }
        line.clear();
    }
    ::close(in[1]);
    ::close(err[0]);
    int status = 0;
    if (rc == 0) ::waitpid(pid, &status, 0);
    run.wallMs = bench::Ms(bench::Clock::now() - start);
    // 7: channel 2's gain error wants repair, as the run is set up to find.
    run.ok = rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 7 && run.requests > 0;
    if (!run.ok) std::fprintf(stderr, "calibpoints: kv27-ctl ended with status %d\n", status);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(bench::Option(argc, argv, "runs", 3));
    // The settings and records of a run of its own: the shortest stability window.
    char dir[] = "/tmp/kv27-bench-calibpoints-XXXXXX";
    if (!::mkdtemp(dir)) return 1;
    const std::string config = std::string(dir) + "/config";
    const std::string data = std::string(dir) + "/data";
    std::filesystem::create_directories(config + "/kv27-console");
    std::filesystem::create_directories(data);
    std::ofstream(config + "/kv27-console/kv27-console.ini") << "[Calibration]\nWindowSeconds=5\nSpreadTenths=1\n";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);

    const serial::LineFormat format{9600, serial::CharBits(false, false)};
    const double exchangeMs =
        static_cast<double>(serial::WireUs(kRequestBytes + kReplyBytes, format)) / 1000.0 + kTurnaroundMs;
    std::vector<double> bus;
    std::vector<double> wall;
    long requests = 0;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        SimProcess sim;
        if (!sim.Start(KV27_SIM_PATH, {"--wire", "--bath", "20", "--sensor-error", "1=0.4", "--gain", "2=0.5"})) {
            ++failed;
            continue;
        }
        const Run r = Calibrate(sim);
        if (!r.ok) {
            std::fprintf(stderr, "calibpoints: run %d failed (%ld requests)\n", i, r.requests);
            ++failed;
            continue;
        }
        requests = r.requests;
        bus.push_back(static_cast<double>(r.requests) * exchangeMs);
        wall.push_back(r.wallMs);
    }
    std::filesystem::remove_all(dir);
    const bench::Summary b = bench::Summarize(bus);
    const bench::Summary w = bench::Summarize(wall);
    std::fprintf(stderr, "calibpoints: %zu runs, %d failed; %ld requests, %.1f ms each; bus %.0f ms, run %.0f ms\n",
                 b.n, failed, requests, exchangeMs, b.median, w.median);
    bench::PrintResult(
        "three-point calibration (0, 50, 100 °C, as found and as left, 5 s windows, 1 s polls, 9600 "
        "8N1): bus time per module (" +
            bench::Count(runs, "run") + ", kv27-ctl calibrate --points)",
        "median " + bench::Fixed(b.median, 0) + " ms on the bus (" + std::to_string(requests) +
            " requests) in a run of " + bench::Fixed(w.median / 1000, 1) + " s" +
            (failed ? "; " + std::to_string(failed) + " runs failed" : std::string()),
        "bus <= 10000 ms per module", failed == 0 && b.n > 0 && b.median <= kGoalBusMs);
    return 0;
}
