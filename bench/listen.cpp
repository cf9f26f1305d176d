// kv27-ctl listen against kv27-sim --master polling three virtual modules
// back to back, its bytes handed on in 16 ms pieces as a USB adapter does,
// at 9600 and at 115200 bit/s: every frame the master and the modules put on
// the line must be heard whole (none split, none merged, none missed), and
// the listener may take at most 2 % of a core.
//
// The simulator's --log writes each frame it plays as frame text, in line
// order ("<- " a request, "-> " a reply); the frames kv27-ctl printed must be
// one unbroken run of them. The temperatures drift, so that a run of replies
// cannot match a shifted one.
#include "BenchSupport.h"
#include "ChildProcess.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kGoalCpuPercent = 2.0;
constexpr const char* kDriftSeed = "27";
constexpr const char* kChunkMs = "16";
constexpr int kStartMs = 10000;
constexpr int kEndMs = 5000;
constexpr int kStepMs = 10;
// The listener's start (opening the port, the first frames) is not what is measured.
constexpr int kWarmUpS = 2;

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The frames played, in line order.
std::vector<std::string> Played(const std::string& logPath) {
    std::vector<std::string> frames;
    for (const std::string& line : Lines(logPath))
        if (line.rfind("<- ", 0) == 0 || line.rfind("-> ", 0) == 0) frames.push_back(line.substr(3));
    return frames;
}

std::vector<std::string> Heard(const std::string& outPath) {
    std::vector<std::string> frames;
    for (const std::string& line : Lines(outPath)) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (o.contains(QStringLiteral("hex")))
            frames.push_back(o.value(QStringLiteral("hex")).toString().toStdString());
    }
    return frames;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

struct Tally {
    long whole = 0, split = 0, merged = 0, missed = 0;
};

// The heard frames against the played ones from where listening began to
// where it ended: a played frame heard in pieces is split, two played
// frames heard as one are merged, a played frame not heard is missed.
Tally Compare(const std::vector<std::string>& played, const std::vector<std::string>& heard) {
    Tally t;
    // Listening began at the first heard frame that was played whole; what
    // came before it (the middle of a frame) is no frame of the run.
    std::size_t j = 0, i = played.size();
    for (; j < heard.size() && i == played.size(); ++j) {
        for (std::size_t k = 0; k < played.size(); ++k)
            if (played[k] == heard[j] && k + 1 < played.size() && j + 1 < heard.size() &&
                played[k + 1] == heard[j + 1]) {
                i = k;
                break;
            }
        if (i != played.size()) break;
    }
    while (i < played.size() && j < heard.size()) {
        if (heard[j] == played[i]) {
            ++t.whole, ++i, ++j;
        } else if (StartsWith(played[i], heard[j])) {
            // The frame on the line when listening stopped is cut by the stop, not split.
            if (j + 1 == heard.size()) break;
            ++t.split;
            std::string got;
            while (j < heard.size() && StartsWith(played[i], got + heard[j]) && got.size() < played[i].size())
                got += heard[j++] + " ";
            ++i;
        } else if (StartsWith(heard[j], played[i])) {
            ++t.merged;
            std::string took;
            while (i < played.size() && StartsWith(heard[j], took + played[i])) took += played[i++] + " ";
            ++j;
        } else {
            ++t.missed, ++i;
        }
    }
    return t;
}

double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 (user and system time) are the 12th and 13th after the name.
    for (int n = 3; rest >> field && n <= 15; ++n)
        if (n >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool WaitForLine(const std::string& path, std::string& line) {
    for (int waited = 0; waited < kStartMs; waited += kStepMs) {
        std::ifstream in(path);
        if (std::getline(in, line) && !in.eof()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const long seconds = bench::Option(argc, argv, "seconds", 60);
    for (const long baud : {9600L, 115200L}) {
        QTemporaryDir dir;
        const std::string base = dir.path().toStdString();
        const std::string simOut = base + "/sim.out", simLog = base + "/sim.log";
        const std::string ctlOut = base + "/ctl.out", ctlErr = base + "/ctl.err";
        const std::string rate = std::to_string(baud);
        const std::string row = "kv27-ctl listen, 3 modules polled back to back at " + rate + " bit/s in " + kChunkMs +
                                " ms pieces, " + std::to_string(seconds) + " s";
        const std::string goal = "0 split, 0 merged, 0 missed; listener <= 2 % of a core";

        bench::Child sim;
        std::string device;
        if (!sim.Start({KV27_SIM_PATH, "--master", "--address", "1,2,3", "--baud", rate, "--interval", "0",
                        "--chunk-ms", kChunkMs, "--drift", kDriftSeed, "--log"},
                       simOut, simLog) ||
            !WaitForLine(simOut, device)) {
            bench::PrintResult(row, "kv27-sim did not start", goal, false);
            continue;
        }
        bench::Child ctl;
        if (!ctl.Start({KV27_CTL_PATH, "listen", "--port", device, "--baud", rate, "--json"}, ctlOut, ctlErr)) {
            bench::PrintResult(row, "kv27-ctl did not start", goal, false);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kWarmUpS));
        const double cpu0 = CpuSeconds(ctl.Pid());
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double cpu = CpuSeconds(ctl.Pid()) - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ctl.Signal(SIGINT);
        const int exitCode = ctl.Wait(kEndMs);
        sim.Signal(SIGTERM);
        sim.Wait(kEndMs);

        const std::vector<std::string> played = Played(simLog);
        const std::vector<std::string> heard = Heard(ctlOut);
        const Tally t = Compare(played, heard);
        const double share = wall > 0 ? 100.0 * cpu / wall : 0;
        std::fprintf(stderr,
                     "listen %s: %zu frames played, %zu heard; %ld whole, %ld split, %ld merged, %ld missed; "
                     "CPU %.3f s over %.1f s (%.2f %%); exit %d on SIGINT\n",
                     rate.c_str(), played.size(), heard.size(), t.whole, t.split, t.merged, t.missed, cpu, wall, share,
                     exitCode);
        for (const std::string& line : Lines(ctlErr)) std::fprintf(stderr, "listen: kv27-ctl said: %s\n", line.c_str());
        const bool met =
            exitCode == 0 && t.whole > 0 && t.split == 0 && t.merged == 0 && t.missed == 0 && share <= kGoalCpuPercent;
        const std::string measured = std::to_string(t.whole) + " frames whole, " + std::to_string(t.split) +
                                     " split, " + std::to_string(t.merged) + " merged, " + std::to_string(t.missed) +
                                     " missed; CPU " + bench::Fixed(share, 2) + " % of a core";
        bench::PrintResult(row, measured, goal, met);
    }
    return 0;
}
