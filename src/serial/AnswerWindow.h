#pragma once

#include "WireTime.h"

#include <cstddef>

namespace serial {

// How long a request waits for the first byte of its answer: the one rule
// that the exchange, the station scan and detection ask. A window is the
// request's own time on the wire and what may follow it (the longest
// answer's characters, the module's turnaround, the silence that ends the
// request for the module), rounded up to a whole millisecond; or, for
// detection's probe, which knows nothing of what answers it, a multiple of
// the request's time, rounded to the nearest (a tie to even), never below a
// floor. What the open line adds to every answer (a network's round trip,
// cComm::RoundTripMs) comes on top where the window is armed.
struct AnswerWindow {
    std::size_t replyChars = 0;  // characters of answer counted into the window
    int turnaroundMs = 0;        // the time the module may take to begin its answer
    bool frameEnd = false;       // the 3.5 characters of silence after the request
    int requestTimesTenths = 0;  // set: the window is this many tenths of the request's time
    int minMs = 0;               // never shorter than this

    // Detection waits 4.5 times its probe's time, at least 100 ms.
    static constexpr int kProbeTimesTenths = 45;
    static constexpr int kProbeMinMs = 100;

    // An exchange's request: it and the longest reply on the wire, then the turnaround.
    static constexpr AnswerWindow Exchange(std::size_t longestReply, int turnaroundMs) {
        return {longestReply, turnaroundMs, false, 0, 0};
    }
    // A scan's request: the request, the turnaround, and the silence that ends it.
    static constexpr AnswerWindow Scan(int turnaroundMs) { return {0, turnaroundMs, true, 0, 0}; }
    // Detection's probe, on a line whose format is not known yet.
    static constexpr AnswerWindow Probe() { return {0, 0, false, kProbeTimesTenths, kProbeMinMs}; }

    // The window in milliseconds for a request of requestChars characters.
    int Ms(std::size_t requestChars, const LineFormat& format) const;
};

}  // namespace serial
