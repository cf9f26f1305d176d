#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The kv27-sim program running for one test: started with its options, it
// hands back the device it serves on; ended (SIGTERM, then waited for) when
// this object goes, so no test leaves it running.
class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // False when the program did not start or did not name its device. With
    // `captureErrors` its standard error is kept for ReadErrorLine instead of
    // going to the test's.
    bool Start(const std::string& program, const std::vector<std::string>& args, bool captureErrors = false);
    const std::string& Device() const { return device_; }
    bool Running() const { return pid_ > 0; }
    // Sends a signal (SIGUSR1: with --line, take the module away).
    void Signal(int signal);
    // The next line the program writes after the device ("module 2 plugged:
    // ID 4661"), without its end; empty when none comes within timeoutMs.
    std::string ReadLine(int timeoutMs);
    // The same for standard error, when captured (--log's frame lines).
    std::string ReadErrorLine(int timeoutMs);
    // One line to the program's standard input (with --bath: the bath's
    // temperature); false when it cannot be written.
    bool WriteLine(const std::string& line);
    // SIGTERM and wait; the exit status, or -1 when it did not exit normally.
    int Stop();

private:
    std::string ReadLineFrom(int fd, int timeoutMs);
    int pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int in_ = -1;
    std::string device_;
};

// The port of a line "listening on HOST:PORT (MODE)" that kv27-sim --listen
// prints after its device; 0 for any other line.
std::uint16_t ListeningPort(const std::string& line);
