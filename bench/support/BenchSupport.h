#pragma once

// Shared pieces of the benchmark programs: statistics over samples, the one
// machine-readable result line each program prints, a private settings
// folder, and running the program again as a child so that each repetition
// starts from a fresh process. The event loop, process costs and
// pseudo-terminals come from the support library the tests use.

#include "EventLoop.h"
#include "ProcessCost.h"
#include "PtyPair.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d);

struct Summary {
    double min = 0, median = 0, p90 = 0, p99 = 0, max = 0;
    std::size_t n = 0;
};
// Percentiles by nearest rank; an empty sample gives zeros.
Summary Summarize(std::vector<double> samples);

// The line bench/run collects: row name, measured text, goal text, met.
// Everything else a program prints goes to stderr.
void PrintResult(const std::string& row, const std::string& measured, const std::string& goal, bool met);
std::string Fixed(double v, int decimals);
// "1 run", "3 runs".
std::string Count(long n, const std::string& noun);

// Runs on the offscreen platform unless the caller chose another one: the
// benchmarks need no display.
void UseOffscreenPlatform();

// A settings folder of our own (XDG_CONFIG_HOME), so a run never reads or
// writes the user's settings; removed when the object goes.
class PrivateSettings {
public:
    PrivateSettings();
    // Writes <dir>/<app>/<app>.ini with [Ports] COM<n>=<device> and [Config].
    void Write(const QString& app, const std::vector<std::pair<int, std::string>>& ports, int comPortPosition,
               int baudPosition);
    QString Dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Runs this program again with the given arguments and returns the lines it
// printed on stdout; stderr passes through. Empty on failure.
// startedAt (when given) receives the moment just before the child was created.
std::vector<std::string> RunSelf(const std::vector<std::string>& args, int* exitCode = nullptr,
                                 Clock::time_point* startedAt = nullptr);

// Reports every message box on stderr instead of showing it: a benchmark
// expects none, and a box must not wait for a click nobody gives.
void ReportMessageBoxes(const char* program);

// The opening of a program that drives the console's window: the offscreen
// platform unless one was chosen, the application, a settings folder of its
// own, and message boxes reported on stderr under the program's name.
class WindowProgram {
public:
    WindowProgram(int& argc, char** argv, const char* program);

private:
    static int& BeforeApplication(int& argc);

    QApplication app_;
    PrivateSettings settings_;
};

// Reads an integer option "--name=value" from argv, else the default.
long Option(int argc, char** argv, const char* name, long defaultValue);
bool Flag(int argc, char** argv, const char* name);

}  // namespace bench
