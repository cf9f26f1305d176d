#pragma once

// Other programs run as children for the benchmarks that time a whole
// process (kv27-ctl, a peer tool) or keep one running beside them. Spawned
// with posix_spawn, as a shell would, so the figure is the program's own
// start, work and exit and not this program's fork of itself.

#include <string>
#include <vector>

#include <sys/types.h>

namespace bench {

// A program on PATH (or a path as given); empty when there is none.
std::string FindProgram(const std::string& name);

struct ChildRun {
    int exitCode = -1;  // 128 + signal when a signal ended it; -1 when it did not start
    double wallMs = 0;  // from just before the spawn to the wait's return
    std::string out;    // everything it wrote on standard output
};

// Runs argv (argv[0] a path) to its end, standard output collected,
// standard error to errPath (empty: this program's own).
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& errPath = {});

// A child left running while the caller does other work: standard output
// to outPath, standard error to errPath (empty: this program's own). Sent
// SIGTERM and waited for when the object goes, so none is left behind.
class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath = {});
    bool Running() const { return pid_ > 0; }
    // Its process ID while it runs (to read its CPU time from /proc).
    pid_t Pid() const { return pid_; }
    void Signal(int signal) const;
    // Waits up to timeoutMs for its end; its exit status as RunChild gives it,
    // or -1 when it did not end in time (it is still running then).
    int Wait(int timeoutMs);

private:
    pid_t pid_ = -1;
};

}  // namespace bench
