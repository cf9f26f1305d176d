/*
 * Starts ser2net as a child process in front of a serial device, with a YAML configuration in a
 * temporary folder of its own, and reports whether it came to listen on a loopback port. Start
 * makes the folder once, then makes up to three attempts. In each, Launch picks a free port,
 * writes the configuration and spawns the program. WaitListening then polls the kernel's TCP table
 * until that port listens, the child ends, or the bound passes. Stop sends SIGTERM, then SIGKILL
 * after a bound, and reaps the child. pid_ is above zero only while a child is running.
 */
#include "Ser2Net.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// These set how long the wait to listen may take, how often it polls, and how long SIGTERM gets
// before SIGKILL; Stop uses the same poll interval.
constexpr int kListenBoundMs = 10'000;
constexpr int kListenPollMs = 20;
constexpr int kStopBoundMs = 5'000;
// A port found free may be taken by someone else before ser2net binds it.
constexpr int kTries = 3;
constexpr int kListenState = 0x0A;  // TCP_LISTEN in /proc/net/tcp

// A port nobody listens on at 127.0.0.1 right now, or 0.
std::uint16_t FreeLoopbackPort() {
    // Binding to port zero lets the kernel pick an unused port, which getsockname reports; closing
    // the socket frees it for ser2net.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    std::uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Whether something listens on 127.0.0.1:port, from the kernel's table:
// a test connection would make ser2net open the device and set its line.
bool Listening(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote;
        int state = 0;
        fields >> slot >> local >> remote >> std::hex >> state;
        const auto colon = local.find(':');
        if (colon == std::string::npos || state != kListenState) continue;
        const auto address = std::strtoul(local.substr(0, colon).c_str(), nullptr, 16);
        const auto localPort = std::strtoul(local.substr(colon + 1).c_str(), nullptr, 16);
        if (localPort == port && ntohl(static_cast<std::uint32_t>(address)) == INADDR_LOOPBACK) return true;
    }
    return false;
}

}  // namespace

std::string Ser2Net::Program() {
    // The system folders come after PATH because an ordinary user's PATH may leave them out; an
    // empty entry is skipped rather than read as the root.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty()) continue;
        const std::string candidate = folder + "/ser2net";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

Ser2Net::~Ser2Net() {
    Stop();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

bool Ser2Net::Start(const std::string& device, Mode mode, const std::string& line) {
    // A second Start replaces a running child; the folder is made once and kept across Starts.
    if (pid_ > 0) Stop();
    if (folder_.empty()) {
        char name[] = "/tmp/kv27-ser2net-XXXXXX";
        if (!mkdtemp(name)) {
            problem_ = "cannot make a temporary folder";
            return false;
        }
        folder_ = name;
    }
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (Launch(device, mode, line) && WaitListening()) return true;
        // A failed attempt stops whatever it spawned, and the next attempt picks a new port.
        Stop();
    }
    return false;
}

bool Ser2Net::Launch(const std::string& device, Mode mode, const std::string& line) {
    const std::string program = Program();
    if (program.empty()) {
        problem_ = "ser2net is not installed (apt-get install ser2net)";
        return false;
    }
    port_ = FreeLoopbackPort();
    if (port_ == 0) {
        problem_ = "no free loopback port";
        return false;
    }
    const std::string accepter =
        std::string(mode == Mode::Rfc2217 ? "telnet(rfc2217)," : "") + "tcp,127.0.0.1," + std::to_string(port_);
    const std::string config = folder_ + "/ser2net.yaml";
    {
        std::ofstream out(config);
        out << "%YAML 1.1\n---\n"
            << "connection: &kv27\n"
            << "    accepter: " << accepter << "\n"
            << "    connector: serialdev," << device << "," << line << ",local\n";
    }
    const std::string log = folder_ + "/ser2net.log";
    const std::string pidFile = folder_ + "/ser2net.pid";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null and both outputs go to the log, truncated at each
    // launch, so Log() shows only this launch.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // -n: in the foreground, our child; -u: no lock files in the system's
    // lock folder; -P: the pid file in our folder, never /run.
    std::vector<std::string> args{program, "-n", "-u", "-P", pidFile, "-c", config};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The program's full path is given, so no search happens here, and the child gets the test's
    // environment.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        problem_ = "cannot start " + program;
        return false;
    }
    pid_ = pid;
    return true;
}

bool Ser2Net::WaitListening() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kListenBoundMs);
    while (std::chrono::steady_clock::now() < until) {
        if (Listening(port_)) return true;
        int status = 0;
        // A child that has ended is reaped here and pid_ is cleared, so the Stop after a failed
        // attempt has nothing to do.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            problem_ = "ser2net ended at start: " + Log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kListenPollMs));
    }
    problem_ = "ser2net did not listen on 127.0.0.1:" + std::to_string(port_) + ": " + Log();
    return false;
}

std::string Ser2Net::Log() const {
    // A missing log reads as empty text.
    std::ifstream in(folder_ + "/ser2net.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Ser2Net::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopBoundMs);
    int status = 0;
    // waitpid with WNOHANG returns zero while the child runs; past the bound, SIGKILL follows and
    // a blocking wait reaps the child.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kListenPollMs));
    }
    pid_ = -1;
}
