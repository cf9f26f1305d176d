/*
 * Spawns other programs with posix_spawn, either run to their end with stdout captured through a
 * pipe and the time measured, or left running under a Child object that signals and reaps it.
 * Redirections are given as spawn file actions, so this process's own descriptors are not changed.
 * Both paths turn a wait status into a code through StatusOf, so a death by signal reads as 128
 * plus the signal number.
 */
#include "ChildProcess.h"

#include "BenchSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bench {
namespace {

// Wait polls in 5 ms steps; the destructor allows 5 s after SIGTERM and as much again after
// SIGKILL.
constexpr int kWaitStepMs = 5;
constexpr int kStopWaitMs = 5000;

int StatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    // -1 for a status that is neither an exit nor a signal.
    return -1;
}

// argv as posix_spawn takes it; the strings must outlive the call.
std::vector<char*> Pointers(std::vector<std::string>& argv) {
    std::vector<char*> p;
    for (auto& a : argv) p.push_back(a.data());
    p.push_back(nullptr);
    return p;
}

void AddOutput(posix_spawn_file_actions_t& actions, int fd, const std::string& path) {
    // An empty path adds no action, leaving the child with this program's descriptor.
    if (!path.empty()) posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

}  // namespace

std::string FindProgram(const std::string& name) {
    // A name containing a slash is only checked as given, never searched for.
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The <= bound lets the segment after the last colon be tried; an empty segment, as in "a::b",
    // is skipped. With PATH unset and name ls, /usr/bin/ls is tried, then /bin/ls.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

ChildRun RunChild(const std::vector<std::string>& argv, const std::string& errPath) {
    ChildRun run;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 action gives it a copy on
    // stdout without that flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    AddOutput(actions, STDERR_FILENO, errPath);
    std::vector<std::string> copy = argv;
    std::vector<char*> p = Pointers(copy);
    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    // copy[0] must be a path, since posix_spawn does no PATH search.
    const int rc = posix_spawn(&pid, copy[0].c_str(), &actions, nullptr, p.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The write end is closed here so the read loop ends at the child's exit; on a spawn failure
    // exitCode stays -1 and wallMs 0.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return run;
    }
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        run.out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // Retried on EINTR so an interrupting signal does not leave the child unreaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.wallMs = Ms(Clock::now() - start);
    run.exitCode = StatusOf(status);
    return run;
}

// SIGTERM first; SIGKILL is sent only if the child has not ended within the wait.
Child::~Child() {
    if (pid_ <= 0) return;
    Signal(SIGTERM);
    if (Wait(kStopWaitMs) < 0 && pid_ > 0) {
        Signal(SIGKILL);
        Wait(kStopWaitMs);
    }
}

bool Child::Start(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    AddOutput(actions, STDOUT_FILENO, outPath);
    AddOutput(actions, STDERR_FILENO, errPath);
    std::vector<std::string> copy = argv;
    std::vector<char*> p = Pointers(copy);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, copy[0].c_str(), &actions, nullptr, p.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // pid_ is set only on success, so a failed start leaves the object not running.
    if (rc != 0) return false;
    pid_ = pid;
    return true;
}

void Child::Signal(int signal) const {
    if (pid_ > 0) kill(pid_, signal);
}

int Child::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    // waited counts steps, not clock time, so the real wait can run past timeoutMs. A result of 0
    // means still running; an error other than EINTR forgets the child.
    for (int waited = 0;; waited += kWaitStepMs) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return StatusOf(status);
        }
        if (r < 0 && errno != EINTR) {
            pid_ = -1;
            return -1;
        }
        if (waited >= timeoutMs) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    }
}

}  // namespace bench
