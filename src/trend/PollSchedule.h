#pragma once

#include "platform/TickCount.h"

#include <cstddef>
#include <cstdint>

namespace trend {

// The moments a watch polls at: slot k is start + k * interval on the tick
// clock. Each slot is computed from the start rather than from the previous
// poll, so a late timer never pushes every later poll back.
class PollSchedule {
public:
    PollSchedule() = default;
    PollSchedule(platform::Tick start, int intervalMs);

    int IntervalMs() const { return intervalMs_; }
    platform::Tick SlotTick(std::uint64_t slot) const;
    // The slot whose time has most recently come at `now` (0 before the first).
    std::uint64_t SlotAt(platform::Tick now) const;
    // Milliseconds from `now` until the slot's time; 0 when it has come.
    int MsUntil(std::uint64_t slot, platform::Tick now) const;
    // The slot's time in seconds since the start.
    double Seconds(std::uint64_t slot) const;

private:
    platform::Tick start_ = 0;
    int intervalMs_ = 1;
};

// The interval a watch runs at when the user asks for `requestedMs`: never
// shorter than one answered exchange takes on the line (`cycleMs`), rounded up
// to whole tenths of a second so the figure shown reads plainly.
struct IntervalChoice {
    int ms = 0;
    bool raised = false;  // the request was shorter than the line allows
    int minimumMs = 0;
};
IntervalChoice ChooseInterval(int requestedMs, int cycleMs);

// One round reads every watched station in turn: the shortest it can take
// when all of them answer.
int RoundMs(int cycleMs, std::size_t stations);

}  // namespace trend
