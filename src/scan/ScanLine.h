#pragma once

#include "platform/TickCount.h"
#include "protocol/Bytes.h"
#include "serial/WireTime.h"

namespace scan {

using serial::LineFormat;

// What one read found on the line, and when it was taken.
struct LineRead {
    Bytes bytes;
    platform::Tick at = 0;
    bool lost = false;  // the port is closed, or the device behind it has gone
};

// The line as the station scan drives it. A scan's answer windows are a few
// milliseconds long, far below the serial object's 50 ms poll, so the scan
// reads the line itself, whenever it likes, and stamps every read.
class ScanLine {
public:
    virtual ~ScanLine() = default;

    // The scan takes the line over, and gives it back however it ends.
    virtual void Begin() = 0;
    virtual void End() = 0;

    virtual bool Open() const = 0;
    virtual LineFormat Format() const = 0;
    // Whether the whole frame went out.
    virtual bool Write(const Bytes& frame) = 0;
    // Whatever the line holds now, possibly nothing; never waits.
    virtual LineRead Read() = 0;
};

}  // namespace scan
