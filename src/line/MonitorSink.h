#pragma once

#include "protocol/Bytes.h"

namespace line {

// Where a user of the line echoes the frames it sends and hears (the main
// window's monitor): the sink decides how a frame reads and whether the
// monitor takes frames at all.
class MonitorSink {
public:
    enum class Direction { Sent, Received };
    virtual ~MonitorSink() = default;
    virtual void EchoFrame(Direction direction, const Bytes& frame) = 0;
};

}  // namespace line
