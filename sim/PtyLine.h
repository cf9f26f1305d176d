#pragma once

// The device server's serial port: the slave side of the simulator's
// pseudo-terminal, opened as a device server opens its port when a client
// connects. What it sets here (rate, stop bits) is what the module then
// hears, as if a PC had set a serial port.

#include "VirtualModule.h"
#include "serial/WireTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kv27::sim {

class PtyLine {
public:
    // Opened non-blocking; nullptr with the reason in `error`.
    static std::unique_ptr<PtyLine> Open(const std::string& path, std::string& error);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    int Fd() const { return fd_; }

    std::optional<LineSettings> Settings() const;
    // Rate and stop bits as they were saved (a new client finds the port as configured).
    bool Apply(const LineSettings& settings);
    bool SetBaud(std::uint32_t baud);
    bool SetTwoStopBits(bool two);
    // Drops what waits unread from the line, what waits unsent to it, or both.
    void Purge(bool received, bool sent);

    // The character's format on the line now. A pseudo-terminal keeps no
    // parity, so a character counts as 8N1 or 8N2.
    serial::LineFormat Format() const;

private:
    explicit PtyLine(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace kv27::sim
