#pragma once

#include <cstdint>
#include <string>

// A real device server for one test: ser2net (the Debian package) in the
// foreground, as the test's own user, with a configuration of its own in a
// temporary folder (no system configuration, no pid file outside it, no
// lock files), listening on a free loopback port in front of a serial
// device such as a kv27-sim pseudo-terminal. Stopped, and its folder
// removed, when this goes: nothing is left running.
class Ser2Net {
public:
    enum class Mode {
        Raw,      // a transparent port: bytes both ways untouched
        Rfc2217,  // Telnet with the com-port option: the client sets the line
    };

    // The ser2net program, searched in PATH and the system folders; empty when not installed.
    static std::string Program();

    Ser2Net() = default;
    ~Ser2Net();
    Ser2Net(const Ser2Net&) = delete;
    Ser2Net& operator=(const Ser2Net&) = delete;

    // Starts it in front of `device`, the line set up as `line` (ser2net's
    // notation, e.g. 9600n81), and waits until it listens. False with what
    // went wrong in Problem().
    bool Start(const std::string& device, Mode mode, const std::string& line = "9600n81");
    // The loopback port it listens on (at 127.0.0.1).
    std::uint16_t Port() const { return port_; }
    const std::string& Problem() const { return problem_; }
    // Ends it and waits for it; also done by the destructor.
    void Stop();

private:
    bool Launch(const std::string& device, Mode mode, const std::string& line);
    bool WaitListening();
    std::string Log() const;

    std::string folder_;
    std::uint16_t port_ = 0;
    int pid_ = -1;
    std::string problem_;
};
