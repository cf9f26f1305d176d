#pragma once

#include "CommandLine.h"
#include "platform/TickCount.h"
#include "protocol/Bytes.h"

#include <QObject>

#include <cstdint>

namespace line {
class Line;
}

namespace ctl {

// How one request ended, as the exit status tells it.
struct Reply {
    Exit code = Exit::Done;
    Bytes bytes;                     // the answer (or the exception reply)
    std::uint8_t exceptionCode = 0;  // ExceptionReply only
    platform::Tick sentAt = 0;
    platform::Tick endedAt = 0;
};

// One request at a time through the line's exchange, waited for in an event
// loop: the exchange's timers and the port's reads run meanwhile, and every
// rule of the line (echo, matching, station, deadline) is the exchange's.
class Link : public QObject {
    Q_OBJECT
public:
    // The line outlives the link.
    explicit Link(line::Line& line, QObject* parent = nullptr);

    // Sends the request (its bytes before the CRC) and waits for its end.
    Reply Call(const Bytes& request);
    // The device went away since the link was made.
    bool LineLost() const { return lost_; }

private:
    line::Line& line_;
    bool lost_ = false;
};

}  // namespace ctl
