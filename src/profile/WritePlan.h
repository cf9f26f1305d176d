#pragma once

// The requests that read a module's configuration, and those that write a
// profile to it, as plain data: no line, no clock. Whoever runs them (the
// window, kv27-ctl) sends one at a time and stops at the first that fails.
//
// The write order cannot strand the module: the offsets first, while the
// module is reached as before; then parity, stop bits and rate, each of
// which the module takes as soon as it has answered its write (the rule is
// line::Sequence's), so the PC follows it to the new setting before the
// next step; the station last,
// since every later request goes to the new address; the restart, if
// asked for, after everything, at the new settings.

#include "Profile.h"
#include "line/Sequence.h"
#include "protocol/Bytes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace profile {

enum class Setting { Station, Baud, Parity, StopBits, Offsets, Restart };

struct Step {
    Setting setting;
    bool write = false;       // a write (or the restart), not a read
    std::uint8_t target = 0;  // the station the request goes to
    Bytes frame;              // as it goes on the wire, CRC included
    std::uint16_t guard = 0;  // the restart's guard value
    // A write's new value: a position (parity, stop bits), bit/s (rate) or
    // the new station; unused for reads, offsets and the restart.
    std::uint32_t value = 0;
};

struct PlanOptions {
    bool restart = false;  // end with a restart of the module
    std::uint16_t restartGuard = kv27::kDefaultRestartGuard;
};

// The writes that give the module at `station` what `wanted` holds. With
// `current` (what was read from the module), settings it already has are
// left out; a setting `current` does not know is written.
std::vector<Step> WritePlan(const Profile& wanted, std::uint8_t station, const Profile* current = nullptr,
                            const PlanOptions& options = {});

// The reads that give a module's whole configuration: station, rate,
// parity, stop bits, then the four offsets in one request.
std::vector<Step> ReadPlan(std::uint8_t station);

// Takes the answer to a read step into `into`; false when the reply does not
// hold a value the module can have (the setting stays unknown).
bool TakeReading(Setting setting, const Bytes& reply, Profile& into);

// What the line does once `step` is answered: none, or it follows the module
// to a new rate, parity or stop bits.
line::LineChange Follows(const Step& step);

// The station requests go to once `step` has been answered.
std::uint8_t TargetAfter(const Step& step);

}  // namespace profile
