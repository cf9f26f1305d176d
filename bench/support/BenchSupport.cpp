/*
 * Helpers the benchmark programs share: order statistics over timing samples, the tab-separated
 * result line on stdout, number formatting, command-line options, a throwaway settings folder, and
 * running this same executable again as a child whose stdout is captured line by line.
 * WindowProgram depends on setup order, because the platform variable has to be set before its
 * QApplication is constructed.
 */
#include "BenchSupport.h"

#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Summary Summarize(std::vector<double> samples) {
    Summary s;
    s.n = samples.size();
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    // Nearest rank: for 5 sorted samples, p90 takes rank ceil(4.5)=5 and p99 takes ceil(4.95)=5,
    // both the largest value; the clamp keeps the rank between 1 and the count so the index never
    // leaves the vector.
    const auto rank = [&](double q) {
        const auto r = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
        return samples[std::clamp<std::size_t>(r, 1, samples.size()) - 1];
    };
    s.min = samples.front();
    s.max = samples.back();
    s.p90 = rank(0.90);
    s.p99 = rank(0.99);
    const std::size_t mid = samples.size() / 2;
    // An odd count takes the middle element; an even count averages the two middle ones, so
    // {1,2,3,4} gives 2.5.
    s.median = samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
    return s;
}

void PrintResult(const std::string& row, const std::string& measured, const std::string& goal, bool met) {
    std::printf("KV27BENCH\t%s\t%s\t%s\t%s\n", row.c_str(), measured.c_str(), goal.c_str(), met ? "yes" : "NO");
    // Flushed at once so the line is not held in a buffer when stdout is a pipe read by a parent.
    std::fflush(stdout);
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string Count(long n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

void UseOffscreenPlatform() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// XDG_CONFIG_HOME points at the temporary folder from construction on, so settings resolved later
// in this process land inside it.
PrivateSettings::PrivateSettings() { qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit()); }

void PrivateSettings::Write(const QString& app, const std::vector<std::pair<int, std::string>>& ports,
                            int comPortPosition, int baudPosition) {
    // The app's subfolder must exist before the file can be created; a failed open writes nothing
    // and reports nothing.
    QDir(dir_.path()).mkpath(app);
    QFile f(platform::SettingsStore::FilePath(app));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&f);
    out << "[Ports]\n";
    // One COM<n>=<device> line per pair, in the order given.
    for (const auto& [n, dev] : ports) out << "COM" << n << '=' << QString::fromStdString(dev) << '\n';
    out << "[Config]\nComPort=" << comPortPosition << "\nBaudrate=" << baudPosition << '\n';
}

// Runs as the argument to app_'s constructor, so the platform variable is set before QApplication
// starts; settings_ is built after app_, in declaration order.
int& WindowProgram::BeforeApplication(int& argc) {
    UseOffscreenPlatform();
    return argc;
}

WindowProgram::WindowProgram(int& argc, char** argv, const char* program) : app_(BeforeApplication(argc), argv) {
    ReportMessageBoxes(program);
}

std::vector<std::string> RunSelf(const std::vector<std::string>& args, int* exitCode, Clock::time_point* startedAt) {
    std::vector<std::string> lines;
    int fds[2];
    if (pipe(fds) != 0) return lines;
    std::vector<char*> argv;
    // /proc/self/exe runs this very binary again whatever path started it; args are copied so
    // data() yields writable pointers for execv.
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Flushed before fork so buffered output is not written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    if (startedAt) *startedAt = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return lines;
    if (pid == 0) {
        // Only stdout goes to the pipe; stderr stays shared with the parent. If execv fails the
        // child exits with 127.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its write end so read returns 0 once the child's copy closes, normally at
    // its exit.
    close(fds[1]);
    std::string all;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        all.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child's own exit code, or 128 plus the signal number when a signal ended it.
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::istringstream in(all);
    // Split on newlines; a last line without a newline is still kept.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void ReportMessageBoxes(const char* program) {
    const std::string name = program;
    // The name is copied into the hook so it outlives the caller's pointer.
    platform::SetMessageBoxHook([name](const QString& text, platform::MsgIcon, const QString&) {
        std::fprintf(stderr, "%s: unexpected message box: %s\n", name.c_str(), qPrintable(text));
    });
}

long Option(int argc, char** argv, const char* name, long defaultValue) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return std::strtol(argv[i] + prefix.size(), nullptr, 10);
    return defaultValue;
}

bool Flag(int argc, char** argv, const char* name) {
    const std::string flag = std::string("--") + name;
    // Only the exact --name counts; --name=value does not.
    for (int i = 1; i < argc; ++i)
        if (flag == argv[i]) return true;
    return false;
}

}  // namespace bench
