#pragma once

// Cuts what a listener hears on a line it never talks on into frames, and
// pairs each request with the reply that answers it. A USB adapter hands
// bytes on in chunks of up to 16 ms, far longer than the 3.5 characters of
// silence that end a frame at 9600 bit/s, so silence cannot split frames: a
// frame ends at the length its function and direction imply, with a good
// CRC. Silence is only a hint, for a frame held back by bytes that never come.
// Plain C++, no timers: the owner hands in bytes with their arrival time and
// tells it when time passes without any.

#include "protocol/Bytes.h"
#include "serial/WireTime.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace listen {

enum class Direction { Request, Reply, Unknown };

enum class Status {
    Good,        // a request answered, a reply that answers one, a broadcast write
    BadCrc,      // bytes that make no frame: a torn or corrupted frame, line noise
    Unanswered,  // a request that no reply answered
    Exception,   // the station refused the request
    Unknown,     // a good frame the listener cannot place (a reply to a request not heard,
                 // a function whose length it does not know)
};

struct Frame {
    Bytes bytes;
    std::int64_t firstUs = 0;  // its first character began on the wire
    std::int64_t lastUs = 0;   // its last character was in
    Direction direction = Direction::Unknown;
    Status status = Status::Unknown;
    // Replies answering a request: from the request's last character to this
    // reply's first.
    std::optional<std::int64_t> turnaroundUs;
    Bytes request;  // the request a reply answers; empty otherwise

    std::uint8_t Station() const { return bytes.empty() ? 0 : bytes[0]; }
    std::uint8_t Function() const { return bytes.size() < 2 ? 0 : bytes[1]; }
    // The exception code of an exception reply; 0 otherwise.
    std::uint8_t ExceptionCode() const;
};

class Framer {
public:
    // Bytes waiting for the rest of a frame are given up after this much
    // silence: longer than any adapter's delivery interval (16 ms by default),
    // with room for a busy system.
    static constexpr std::int64_t kGiveUpUs = 100'000;
    // A request no reply has begun to answer in this time is unanswered, even
    // if no other request follows it.
    static constexpr std::int64_t kAnswerWaitUs = 1'000'000;
    static constexpr std::size_t kMaxFrame = 256;  // the longest Modbus RTU frame

    // The line's format turns a chunk's arrival time into its bytes' own
    // times; an unknown rate (0) stamps a chunk's bytes all alike.
    explicit Framer(serial::LineFormat format = {}) : format_(format) {}
    void SetFormat(const serial::LineFormat& format) { format_ = format; }

    // Bytes that arrived at nowUs (monotonic microseconds): the frames they
    // complete go to `out`, in the order they were on the line.
    void Feed(std::span<const std::uint8_t> data, std::int64_t nowUs, std::vector<Frame>& out);
    // Nothing arrived up to nowUs: gives up bytes that silence has ended and
    // requests that waited too long for their reply.
    void Idle(std::int64_t nowUs, std::vector<Frame>& out);
    // Listening ends: everything held goes out as it stands.
    void Flush(std::vector<Frame>& out);
    // When Idle next has something to do; nullopt while nothing is held.
    std::optional<std::int64_t> Deadline() const;

private:
    enum class Try { Found, NeedMore, Impossible };
    struct Shape {
        std::size_t length = 0;
        Direction direction = Direction::Unknown;
        Status status = Status::Unknown;
        bool answers = false;  // the reply the held request waits for
    };

    // `final`: no more bytes will come to what is held (silence, the end).
    void Parse(std::vector<Frame>& out, bool final);
    Try TryAt(std::size_t pos, Shape& found, bool final) const;
    // Whether the bytes at pos start the reply the held request waits for.
    bool ExpectedAt(std::size_t pos) const;
    bool Complete(std::size_t pos, std::size_t length) const;
    void Take(std::size_t length, const Shape& shape, std::vector<Frame>& out);
    void EndPending(Status status, std::vector<Frame>& out);
    const Frame* Pending() const { return pending_ ? &held_.front() : nullptr; }

    serial::LineFormat format_;
    Bytes buffer_;
    std::vector<std::int64_t> stamps_;  // when each byte of the buffer was in
    std::optional<std::int64_t> lastByteUs_;
    // A request waiting for its reply, and what came after it meanwhile: the
    // frames go out in line order once the request's fate is known.
    std::deque<Frame> held_;
    bool pending_ = false;
};

}  // namespace listen
