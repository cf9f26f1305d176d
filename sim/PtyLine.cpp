/*
 * Holds the slave side of the pseudo-terminal as a non-blocking descriptor, closed on destruction,
 * and reads or sets its rate and stop bits through the LineTermios helpers. Format turns the
 * current settings into a parity-free serial::LineFormat.
 */
#include "PtyLine.h"

#include "LineTermios.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kv27::sim {

std::unique_ptr<PtyLine> PtyLine::Open(const std::string& path, std::string& error) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the process's controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<PtyLine>(new PtyLine(fd));
}

PtyLine::~PtyLine() {
    if (fd_ >= 0) close(fd_);
}

std::optional<LineSettings> PtyLine::Settings() const { return QueryLine(fd_); }

bool PtyLine::Apply(const LineSettings& settings) {
    // Stop bits go first; if they fail, the rate is not tried. A saved baud of 0 leaves the rate
    // as it is.
    return SetTwoStopBits(settings.twoStopBits) && (settings.baud == 0 || SetBaud(settings.baud));
}

bool PtyLine::SetBaud(std::uint32_t baud) { return SetLineSpeed(fd_, baud); }

bool PtyLine::SetTwoStopBits(bool two) { return kv27::sim::SetTwoStopBits(fd_, two); }

void PtyLine::Purge(bool received, bool sent) {
    // With neither flag set, nothing is flushed.
    if (received && sent)
        tcflush(fd_, TCIOFLUSH);
    else if (received)
        tcflush(fd_, TCIFLUSH);
    else if (sent)
        tcflush(fd_, TCOFLUSH);
}

serial::LineFormat PtyLine::Format() const {
    const auto line = Settings();
    // Unreadable settings give a default-constructed format.
    if (!line) return {};
    return {static_cast<long>(line->baud), serial::CharBits(false, line->twoStopBits)};
}

}  // namespace kv27::sim
