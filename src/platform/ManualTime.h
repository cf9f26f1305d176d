#pragma once

#include "TickCount.h"

#include <cstdint>

namespace platform {

// Test seam: while enabled, GetTickCount() returns a counter that only moves
// through advance(), and every Timer ticks from advance() instead of the event
// loop, in deadline order. Burst timing becomes exact and instant.
class ManualTime {
public:
    static void enable(Tick start = 0);
    static void disable();
    static bool enabled();
    static Tick now();
    // Moves the clock forward by ms, firing each due timer at its own deadline.
    static void advance(std::uint32_t ms);
};

}  // namespace platform
