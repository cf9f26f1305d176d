#pragma once

// What was heard per station, kept as the link statistics keep what the
// console itself sends: requests, answers, no answer, bad CRC, exceptions,
// frames that answer nothing, and the turnaround's figures. So the listening
// window shows them with the statistics' own table, and the tool prints the
// same columns.

#include "Framer.h"
#include "line/LinkStats.h"

namespace listen {

class StationTally {
public:
    void Add(const Frame& frame);
    const line::LinkStats& Stats() const { return stats_; }
    void Reset() { stats_.Reset(); }

private:
    line::LinkStats stats_;
};

}  // namespace listen
