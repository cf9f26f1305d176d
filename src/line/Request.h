#pragma once

#include "platform/TickCount.h"
#include "protocol/Bytes.h"
#include "protocol/ReplyMatch.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace line {

// Who put a request on the line.
enum class Origin {
    Button,  // the window's buttons and the tool's commands: replies fill the fields
    Poll,    // a watch's polls: a poll's moment passes while the line is held
    Lease,   // the borrower holding the line (calibration, a scan)
};

// How one request ended.
enum class Outcome {
    Answered,     // a reply that answers it came in
    Exception,    // the module answered with a Modbus exception
    NoAnswer,     // nothing that answers it came in time
    Garbled,      // what came back instead of an answer fails the CRC
    NotSent,      // the port was closed
    Held,         // another user held the line (detection, a scan): a poll is not made
    WriteFailed,  // the frame did not go out; the port is closed now
    Cancelled,    // the port was closed or lost before the answer came
};

// How the exchange waits for one request's answer when its borrower asks for
// more than the window's timing: a scan's short answer window, say. Zero keeps
// the exchange's own figure.
struct Timing {
    // From the request's start: the first byte of an answer must have come by
    // then. Otherwise both frames on the wire and the exchange's turnaround.
    int answerMs = 0;
    // A burst that is not yet the reply its request implies is judged after
    // this much silence, and ends the request whatever it holds (otherwise
    // it settles for the exchange's settle time and the request waits on
    // until its deadline for a better answer).
    int quietMs = 0;
    // From the request's start: a burst that began in time is followed no
    // longer than this (otherwise the late-burst rule's limit).
    int capMs = 0;
};

struct Result;

// One request: what it expects back and exactly what went on the wire.
struct Request {
    int kind = 0;             // the reply kind expected (CmdType)
    Bytes frame;              // as written, CRC included
    std::uint16_t guard = 0;  // the guard value the frame carries (restart, reset)
    Origin origin = Origin::Button;
    bool echo = true;  // the frame and its reply go to the monitor
    // Whether its outcome goes into the link statistics: a scan's and
    // detection's probes of addresses nobody may use are not.
    bool counted = true;
    Timing timing;
    // A scan's request before this one: its late answer, whole, ends the
    // burst as this one's own answer would (and is judged by the borrower).
    Bytes previous;
    // Called once when the request has ended, however it ended, after the
    // exchange is done with it.
    std::function<void(const Result&)> done;
    // When it went out; 0 until then.
    platform::Tick sentAt = 0;
};

// How one request ended, by value.
struct Result {
    Outcome outcome = Outcome::NotSent;
    // The answer or the refusal; otherwise the last burst heard against the
    // request (after any local echo), so that a borrower can tell what the
    // line said instead: a collision, another station's frame.
    Bytes reply;
    platform::Tick sentAt = 0;   // when it went out (0: it did not)
    platform::Tick firstIn = 0;  // when that reply's first byte came in (0: nothing came)
    platform::Tick endedAt = 0;  // when the exchange ended it
};

// A burst the exchange heard, with a copy of the request it was measured
// against (none before the first request went out).
struct Heard {
    std::optional<Request> against;
    Bytes reply;
    kv27::ReplyMatch match = kv27::ReplyMatch::Garbled;
};

}  // namespace line
