#pragma once

#include "platform/TickCount.h"
#include "protocol/Bytes.h"
#include "protocol/ReplyMatch.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace line {

// Who put a request on the line.
enum class Origin { Button, Poll };

// How one request ended.
enum class Outcome {
    Answered,     // a reply that answers it came in
    Exception,    // the module answered with a Modbus exception
    NoAnswer,     // nothing that answers it came in time
    NotSent,      // the port was closed
    Held,         // another user held the line (detection, a scan): a poll is not made
    WriteFailed,  // the frame did not go out; the port is closed now
    Cancelled,    // the port was closed or lost before the answer came
};

// One request: what it expects back and exactly what went on the wire.
struct Request {
    int kind = 0;             // the reply kind expected (CmdType)
    Bytes frame;              // as written, CRC included
    std::uint16_t guard = 0;  // the guard value the frame carries (restart, reset)
    Origin origin = Origin::Button;
    bool echo = true;  // the frame and its reply go to the monitor
    // Called once when the request has ended, however it ended, after the
    // exchange is done with it; sentAt is when it went out (0: it did not).
    std::function<void(Outcome, const Bytes& reply, platform::Tick sentAt)> done;
    // When it went out; 0 until then.
    platform::Tick sentAt = 0;
};

// A burst the exchange heard, with a copy of the request it was measured
// against (none before the first request went out).
struct Heard {
    std::optional<Request> against;
    Bytes reply;
    kv27::ReplyMatch match = kv27::ReplyMatch::Garbled;
};

}  // namespace line
