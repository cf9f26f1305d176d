#pragma once

// When bytes would be on a cable rather than on a pseudo-terminal, which hands
// over a whole write at once. A request counts as heard only once its last
// character has passed at the line's rate; the answer starts a turnaround
// later and leaves one character time per byte. Times only, no I/O: the
// transport sleeps and writes by what this says.

#include "serial/WireTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kv27::sim {

class WirePacer {
public:
    using Clock = std::function<std::int64_t()>;  // monotonic microseconds

    static constexpr int kDefaultTurnaroundMs = 3;

    WirePacer(Clock clock, int turnaroundMs);

    // The line as it runs now; bytes already on their way keep their times.
    void SetFormat(const serial::LineFormat& format) { format_ = format; }
    const serial::LineFormat& Format() const { return format_; }

    // `count` bytes were just read from the line. They follow whatever is still
    // passing, back to back, as a sender's buffer drains. Returns when the last
    // of them is in.
    std::int64_t Heard(std::size_t count);
    // When everything heard so far is in.
    std::int64_t QuietAtUs() const { return busyUntilUs_; }

    // When an answer to what was heard may start.
    std::int64_t ReplyStartUs() const { return busyUntilUs_ + turnaroundUs_; }
    // Byte `index` of an answer that starts at `startUs` is in at the far end then.
    std::int64_t ByteDoneUs(std::int64_t startUs, std::size_t index) const;

    // How long from now until `atUs`; 0 when it has passed.
    std::int64_t UsUntil(std::int64_t atUs) const;

private:
    Clock clock_;
    std::int64_t turnaroundUs_;
    serial::LineFormat format_;
    std::int64_t busyUntilUs_ = 0;
};

}  // namespace kv27::sim
