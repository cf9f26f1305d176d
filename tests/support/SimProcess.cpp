/*
 * Spawns a program with pipes on its standard input and output, and on its standard error when
 * asked, and takes the first line it prints as its device path. Start leaves the test's pipe ends
 * in in_, out_ and err_ for ReadLine, ReadErrorLine and WriteLine, and only the destructor closes
 * them. ListeningPort picks the port out of a "listening on" line.
 */
#include "SimProcess.h"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
constexpr int kStartTimeoutMs = 10000;
}

SimProcess::~SimProcess() {
    Stop();
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
    if (in_ >= 0) ::close(in_);
}

bool SimProcess::Start(const std::string& program, const std::vector<std::string>& args, bool captureErrors) {
    int pipeFds[2];
    int inFds[2];
    if (::pipe(pipeFds) != 0) return false;
    if (::pipe(inFds) != 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    int errFds[2] = {-1, -1};
    if (captureErrors && ::pipe(errFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, each pipe's program end becomes a standard stream and the test's end is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, inFds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, inFds[1]);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (captureErrors) {
        posix_spawn_file_actions_adddup2(&actions, errFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, errFds[0]);
    }
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The program's ends are closed here after spawning, so once the child exits, a read on out_
    // sees end of file instead of waiting.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ::close(inFds[0]);
    out_ = pipeFds[0];
    if (captureErrors) {
        ::close(errFds[1]);
        err_ = errFds[0];
    }
    in_ = inFds[1];
    if (rc != 0) return false;
    pid_ = pid;
    // The first line is read one byte at a time, so nothing after it is taken before ReadLine.
    // Each wait is bounded by kStartTimeoutMs, and an empty or missing line makes Start false.
    std::string line;
    char c;
    pollfd p{out_, POLLIN, 0};
    while (::poll(&p, 1, kStartTimeoutMs) > 0 && ::read(out_, &c, 1) == 1 && c != '\n') line.push_back(c);
    device_ = line;
    return !device_.empty();
}

void SimProcess::Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

std::string SimProcess::ReadLine(int timeoutMs) { return ReadLineFrom(out_, timeoutMs); }

std::string SimProcess::ReadErrorLine(int timeoutMs) { return ReadLineFrom(err_, timeoutMs); }

std::string SimProcess::ReadLineFrom(int fd, int timeoutMs) {
    std::string line;
    char c = 0;
    if (fd < 0) return line;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    // Only a line ended by a newline is returned; on timeout or end of file the result is empty.
    return c == '\n' ? line : std::string();
}

bool SimProcess::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    // A short write counts as failure.
    return in_ >= 0 && ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

int SimProcess::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    // The wait has no bound; a child ended by the signal rather than by exiting gives -1.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::uint16_t ListeningPort(const std::string& line) {
    const std::string lead = "listening on ";
    const auto open = line.rfind(" (");
    const auto colon = line.rfind(':', open);
    if (line.rfind(lead, 0) != 0 || open == std::string::npos || colon == std::string::npos || colon < lead.size())
        return 0;
    const std::string digits = line.substr(colon + 1, open - colon - 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const long port = std::stol(digits);
    return port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}
