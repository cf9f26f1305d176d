#pragma once

// An end-of-line station: one module after another on the same cable. A
// module stays until it is taken away (on command, or when its dwell is
// over); the line is then silent for a gap, and the next module is plugged
// in as it comes from the box (9600 8N1, station 1) with an ID of its own.
// No I/O and no clock of its own: the program drives it from signals and
// its own loop, tests from a fake clock.

#include "VirtualModule.h"

#include <cstdint>
#include <functional>
#include <set>

namespace kv27::sim {

struct ModuleLineConfig {
    int modules = 0;             // how many are plugged in all, the first included; 0: no end
    std::int64_t dwellMs = 0;    // > 0: a module is taken away this long after it was plugged
    std::int64_t gapMs = 3000;   // from a module taken away to the next plugged
    ModuleConfig next;           // every later module (its ID counts on from the first's)
    std::set<int> keepsOffsets;  // modules (1 is the first) that answer offset writes but keep their offsets
};

class ModuleLine {
public:
    using Clock = VirtualModule::Clock;

    // The first module is plugged already (the program made it); `firstId` is its ID.
    ModuleLine(ModuleLineConfig config, std::uint16_t firstId, Clock clock);

    // Takes the module away at the next Advance, whatever its dwell; nothing
    // when the line is empty.
    void Swap() { swapAsked_ = true; }

    // Brings `module` (the line's one slot) up to the clock's time: takes
    // it away when asked or when its dwell is over, plugs the next one when
    // the gap is over. Returns what happened, for the program to say.
    enum class Change { None, Removed, Plugged };
    Change Advance(VirtualModule& module);

    // Modules plugged so far, the first included; the one on the line when present.
    int Count() const { return count_; }
    bool Present() const { return present_; }

    // The configuration of module `n` (1 is the first).
    ModuleConfig ConfigOf(int n) const;

private:
    ModuleLineConfig config_;
    std::uint16_t firstId_;
    Clock clock_;
    int count_ = 1;
    bool present_ = true;
    bool swapAsked_ = false;
    std::int64_t since_;  // plugged, or taken away
};

}  // namespace kv27::sim
