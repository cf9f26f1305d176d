#pragma once

// The console's side of a pseudo-terminal in tests: opens a device as a raw
// serial line at a given speed, writes frames and reads whole replies.

#include "Bytes.h"
#include "Module1.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

class LineClient {
public:
    // Upper bound for a reply that should come; reaching it fails the test, it measures nothing.
    static constexpr int kReplyGuardMs = 5000;

    explicit LineClient(const std::string& path) { fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
    // A line that is already open (a connection to a device server); closed with this.
    explicit LineClient(int fd) : fd_(fd) {}
    ~LineClient() {
        if (fd_ >= 0) close(fd_);
    }
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    bool Configure(speed_t speed, bool twoStopBits = false) {
        termios t{};
        if (tcgetattr(fd_, &t) != 0) return false;
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        if (twoStopBits)
            t.c_cflag |= CSTOPB;
        else
            t.c_cflag &= ~CSTOPB;
        cfsetspeed(&t, speed);
        return tcsetattr(fd_, TCSANOW, &t) == 0;
    }

    bool Send(const std::string& textWithoutCrc) {
        const auto frame = kv27::BuildRequestFrame(textWithoutCrc);
        return frame && SendRaw(*frame);
    }
    bool SendRaw(const Bytes& b) { return write(fd_, b.data(), b.size()) == static_cast<ssize_t>(b.size()); }

    // Whatever is waiting on the line right now, without waiting for more.
    Bytes Pending() {
        Bytes out;
        std::uint8_t buf[256];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
        return out;
    }

    // Exactly `count` bytes, or what arrived when the guard runs out.
    Bytes Read(std::size_t count) {
        Bytes out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyGuardMs);
        while (out.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return out;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            std::uint8_t buf[256];
            const ssize_t n = read(fd_, buf, std::min(sizeof buf, count - out.size()));
            if (n > 0) out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

    // One Modbus reply, as long as its function code says; what arrived when the guard runs out.
    Bytes ReadReply() {
        Bytes out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyGuardMs);
        while (true) {
            const auto expected = ExpectedLength(out);
            if (expected && out.size() >= *expected) return out;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return out;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            std::uint8_t b;
            if (read(fd_, &b, 1) == 1) out.push_back(b);
        }
    }

    std::string ReplyText() { return kv27::GetHEXString(ReadReply()); }

private:
    static std::optional<std::size_t> ExpectedLength(const Bytes& b) {
        if (b.size() < 2) return std::nullopt;
        if (b[1] & 0x80) return 5;
        if (b[1] == 0x03) return b.size() < 3 ? std::nullopt : std::optional<std::size_t>(5u + b[2]);
        return 8;
    }
    int fd_ = -1;
};

// A reply text with its CRC appended, to compare with what came back.
inline std::string WithCrc(const std::string& text) {
    const auto f = kv27::BuildRequestFrame(text);
    return f ? kv27::GetHEXString(*f) : std::string("<bad text>");
}
