/*
 * Reads from the kernel what this process costs: resident memory from /proc/self/status, and CPU
 * time from getrusage for the process or for the calling thread.
 */
#include "ProcessCost.h"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double CpuSeconds(int who) {
    rusage u{};
    if (getrusage(who, &u) != 0) return 0;
    const auto sec = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

}  // namespace

long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line such as "VmRSS:   2048 kB" gives 2048: strtol skips the spaces after the prefix and
    // stops at kB.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double ProcessCpuSeconds() { return CpuSeconds(RUSAGE_SELF); }

double ThreadCpuSeconds() { return CpuSeconds(RUSAGE_THREAD); }
