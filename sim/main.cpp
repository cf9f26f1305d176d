// kv27-sim: a virtual KV27-N module on a pseudo-terminal.

#include "ModuleLine.h"
#include "NetListener.h"
#include "PtyTransport.h"
#include "SimOptions.h"
#include "VirtualModule.h"

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kv27::sim;

namespace {

constexpr int kExitBadUsage = 2;
constexpr int kExitFailure = 1;
// How often the production line looks at its clock: a dwell or a gap ends
// within this much of its time.
constexpr long kLineStepNs = 20'000'000;

// Standard input under --bath, read without blocking: each whole line sets
// the bath of every module, and says so on standard output.
class BathInput {
public:
    // Reads what has arrived; false once standard input has ended.
    bool Take(PtyTransport& transport, const std::vector<std::unique_ptr<VirtualModule>>& modules) {
        constexpr std::size_t kChunk = 512;
        constexpr std::size_t kLongestLine = 4096;  // a runaway line is dropped, not kept growing
        pollfd in{STDIN_FILENO, POLLIN, 0};
        while (open_ && ::poll(&in, 1, 0) > 0) {
            char buf[kChunk];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                open_ = false;
                break;
            }
            pending_.append(buf, static_cast<std::size_t>(n));
            for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
                Apply(pending_.substr(0, end), transport, modules);
                pending_.erase(0, end + 1);
            }
            if (pending_.size() > kLongestLine) pending_.clear();
        }
        return open_;
    }

private:
    static void Apply(const std::string& line, PtyTransport& transport,
                      const std::vector<std::unique_ptr<VirtualModule>>& modules) {
        const auto tenths = ParseBathLine(line);
        if (!tenths) {
            std::fprintf(stderr, "kv27-sim: not a bath temperature: '%s' (ignored)\n", line.c_str());
            return;
        }
        transport.WithModule([&](VirtualModule&) {
            for (const auto& m : modules) m->SetBath(*tenths);
        });
        std::printf("bath %s\n", kv27::TenthsText(*tenths).c_str());
        std::fflush(stdout);
    }

    std::string pending_;
    bool open_ = true;
};

// Replaces a stale symlink from an earlier run, but never a real file.
bool MakeLink(const std::string& link, const std::string& target, std::string& error) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = link + " exists and is not a symlink; not replacing it";
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        error = "cannot make symlink " + link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Only our own link: another run may have taken the name over meanwhile.
void RemoveLink(const std::string& link, const std::string& target) {
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0) return;
    buf[n] = '\0';
    if (target == buf) unlink(link.c_str());
}

// The signals the run waits for: blocked here, so that only sigwait in this
// thread takes them; the server thread inherits the mask.
struct Signals {
    sigset_t stop;    // end the run
    sigset_t waited;  // the stop signals and, on a production line, SIGUSR1
};

Signals BlockSignals(const SimOptions& options) {
    Signals s{};
    sigemptyset(&s.stop);
    sigaddset(&s.stop, SIGINT);
    sigaddset(&s.stop, SIGTERM);
    sigaddset(&s.stop, SIGHUP);
    s.waited = s.stop;
    if (options.productionLine) sigaddset(&s.waited, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &s.waited, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return s;
}

// The device server in front of the line, when asked for. Without one where
// one was asked for, the exit status is set and the link already removed.
std::unique_ptr<NetListener> OpenListener(const SimOptions& options, const PtyTransport& transport, int& status) {
    std::string error;
    NetListener::Failure failure = NetListener::Failure::None;
    auto listener = NetListener::Open(options.listen, transport.SlavePath(), error, failure);
    if (!listener) {
        if (!options.link.empty()) RemoveLink(options.link, transport.SlavePath());
        std::fprintf(stderr, "kv27-sim: %s\n", error.c_str());
        status = failure == NetListener::Failure::Address ? kExitBadUsage : kExitFailure;
    }
    return listener;
}

// Until a stop signal: the bath from standard input and the production line's
// modules coming and going.
void RunLoop(const SimOptions& options, const Signals& signals, PtyTransport& transport,
             const std::vector<std::unique_ptr<VirtualModule>>& modules) {
    BathInput bath;
    bool bathOpen = options.bath.has_value();
    if (options.productionLine || bathOpen) {
        ModuleLineConfig config = options.line;
        config.next = FactoryModule(options);
        ModuleLine line(config, modules.front()->Id(), SteadyMs);
        const timespec step{0, kLineStepNs};
        while (true) {
            const int signal = sigtimedwait(&signals.waited, nullptr, &step);
            if (signal > 0 && sigismember(&signals.stop, signal)) break;
            if (bathOpen) bathOpen = bath.Take(transport, modules);
            if (!options.productionLine) continue;
            if (signal == SIGUSR1) line.Swap();
            const auto change = transport.WithModule([&](VirtualModule& m) { return line.Advance(m); });
            if (change == ModuleLine::Change::Plugged)
                std::printf("module %d plugged: ID %u\n", line.Count(),
                            static_cast<unsigned>(line.ConfigOf(line.Count()).id));
            else if (change == ModuleLine::Change::Removed)
                std::printf("module %d removed\n", line.Count());
            std::fflush(stdout);
        }
    } else {
        int signal = 0;
        while (sigwait(&signals.stop, &signal) != 0) {
        }
    }
}

// The modules on their pseudo-terminal from start to stop; the exit status.
int Serve(const SimOptions& options, const Signals& signals) {
    std::string error;
    std::vector<std::unique_ptr<VirtualModule>> modules;
    for (const ModuleConfig& config :
         StationConfigs(options, static_cast<std::uint16_t>(std::random_device{}() & 0xFFFF)))
        modules.push_back(std::make_unique<VirtualModule>(config, SteadyMs));
    std::vector<VirtualModule*> others;
    for (std::size_t i = 1; i < modules.size(); ++i) others.push_back(modules[i].get());
    auto transport = PtyTransport::Open(*modules.front(), others, options.transport, error);
    if (!transport) {
        std::fprintf(stderr, "kv27-sim: %s\n", error.c_str());
        return kExitFailure;
    }
    if (!options.link.empty() && !MakeLink(options.link, transport->SlavePath(), error)) {
        std::fprintf(stderr, "kv27-sim: %s\n", error.c_str());
        return kExitFailure;
    }
    std::unique_ptr<NetListener> listener;
    if (options.listen.address) {
        int status = 0;
        listener = OpenListener(options, *transport, status);
        if (!listener) return status;
    }
    std::printf("%s\n", transport->SlavePath().c_str());
    // Whoever started us reads the port the system picked from here.
    if (listener) {
        for (const std::string& endpoint : listener->Endpoints())
            std::printf("listening on %s (%s)\n", endpoint.c_str(), std::string(ModeName(options.listen.mode)).c_str());
    }
    std::fflush(stdout);

    std::vector<std::uint8_t> stations;
    for (const auto& m : modules) stations.push_back(m->Address());
    VirtualMaster master(options.masterConfig, stations);
    if (options.master)
        transport->StartMaster(master);
    else
        transport->Start();
    if (listener) listener->Start();
    RunLoop(options, signals, *transport, modules);
    if (listener) listener->Stop();
    transport->Stop();
    // What a listener should have heard, for whoever compares.
    if (options.master) {
        std::printf("played %llu requests, %llu replies; heard %zu bytes\n",
                    static_cast<unsigned long long>(transport->RequestsPlayed()),
                    static_cast<unsigned long long>(transport->RepliesPlayed()), transport->UnreadFromListener());
        std::fflush(stdout);
    }
    if (!options.link.empty()) RemoveLink(options.link, transport->SlavePath());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "kv27-sim: %s\nTry 'kv27-sim --help'.\n", error.c_str());
        return kExitBadUsage;
    }
    if (options->help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    const Signals signals = BlockSignals(*options);
    return Serve(*options, signals);
}
