// The protocol layer per frame: building a request from its frame text (the
// path every button takes) and checking a reply's CRC (the path every reply
// takes). Google Benchmark measures; the last line sums it up for bench/run.
#include "BenchSupport.h"

#include "Module1.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kReadChannel1 = "01 03 00 28 00 01";
const Bytes kChannel1Reply = {0x01, 0x03, 0x02, 0x00, 0xFA, 0x38, 0x07};
// The longest reply the console decodes: all four channels.
const Bytes kAllChannelsReply = {0x01, 0x03, 0x08, 0x00, 0xFA, 0xFF, 0x38, 0x00, 0x7B, 0x00, 0x00, 0x00, 0x00};

void BuildRequestFrame(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kv27::BuildRequestFrame(kReadChannel1));
}
BENCHMARK(BuildRequestFrame);

void CheckCRC7(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(kChannel1Reply.data());
        benchmark::DoNotOptimize(kv27::CheckCRC(kChannel1Reply, kChannel1Reply.size()));
    }
}
BENCHMARK(CheckCRC7);

void CheckCRC13(benchmark::State& state) {
    Bytes reply = kAllChannelsReply;
    kv27::AppendCRC(reply);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reply.data());
        benchmark::DoNotOptimize(kv27::CheckCRC(reply, reply.size()));
    }
}
BENCHMARK(CheckCRC13);

// Keeps the console output and collects each repetition's time per frame.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> times;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=" + std::to_string(bench::Option(argc, argv, "reps", 5));
    std::string minTime = "--benchmark_min_time=" + std::string(bench::Flag(argc, argv, "quick") ? "0.05" : "0.5");
    // Our own options are not the library's: keep only its flags.
    args.erase(std::remove_if(args.begin() + 1, args.end(),
                              [](const char* a) { return std::string(a).rfind("--benchmark", 0) != 0; }),
               args.end());
    args.insert(args.begin() + 1, reps.data());
    args.insert(args.begin() + 2, minTime.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    // The table goes to stderr: stdout carries only the result line.
    Collector collector;
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::string measured;
    bool ran = true;
    for (const char* name : {"BuildRequestFrame", "CheckCRC7", "CheckCRC13"}) {
        const bench::Summary s = bench::Summarize(collector.times[name]);
        ran = ran && s.n > 0;
        if (!measured.empty()) measured += "; ";
        measured += std::string(name == std::string("BuildRequestFrame") ? "build request"
                                : name == std::string("CheckCRC7")       ? "check CRC, 7 bytes"
                                                                         : "check CRC, 13 bytes") +
                    ": median " + bench::Fixed(s.median, 1) + " ns, worst " + bench::Fixed(s.max, 1) + " ns";
    }
    bench::PrintResult("protocol layer (ns per frame)", measured, "reported", ran);
    return ran ? 0 : 1;
}
