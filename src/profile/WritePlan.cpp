/*
 * Turns profiles into plain lists of steps and interprets what those steps bring back. WritePlan
 * and ReadPlan build the steps, each holding a finished frame with its CRC from
 * kv27::RequestFrame. Whoever runs a plan calls TakeReading with each read reply to fill a
 * Profile. After each answered step it calls Follows to learn whether the port must move to a new
 * rate, parity or stop bits, and TargetAfter to learn the station the next request goes to. The
 * plan's order is the only state that links the steps.
 */
#include "WritePlan.h"

#include "protocol/RegisterMap.h"
#include "protocol/Station.h"

#include <algorithm>

namespace profile {
namespace {

// A value is needed when `wanted` holds one and either nothing was read (`current` null) or the
// read optional differs from it. A read that left the setting unknown compares unequal, so it is
// written. Example: wanted 9600, read 9600 gives false; wanted 9600, read empty gives true; wanted
// empty always gives false.
template <class T>
bool Needed(const std::optional<T>& wanted, const std::optional<T>* current) {
    return wanted && !(current && *current == wanted);
}

// The braces fill Step in its declared order (setting, write, target, frame, guard, value), so the
// last two arguments land in `value` and `guard` swapped from their order here.
Step Write(Setting setting, std::uint8_t target, Bytes request, std::uint32_t value = 0, std::uint16_t guard = 0) {
    return {setting, true, target, kv27::RequestFrame(std::move(request)), guard, value};
}

Step Read(Setting setting, std::uint8_t target, Bytes request) {
    return {setting, false, target, kv27::RequestFrame(std::move(request)), 0, 0};
}

}  // namespace

std::vector<Step> WritePlan(const Profile& wanted, std::uint8_t station, const Profile* current,
                            const PlanOptions& options) {
    // Offsets first: if all four differ they go out as one multi-register write; otherwise each
    // differing channel gets its own single write. Example: three channels differ, so three single
    // writes. A channel that `wanted` leaves empty is never needed, so it forces the per-channel
    // path.
    std::vector<Step> plan;
    std::array<bool, kv27::kChannelCount> offsetNeeded{};
    for (std::size_t i = 0; i < offsetNeeded.size(); ++i)
        offsetNeeded[i] = Needed(wanted.offsets[i], current ? &current->offsets[i] : nullptr);
    if (std::all_of(offsetNeeded.begin(), offsetNeeded.end(), [](bool b) { return b; })) {
        std::array<std::int16_t, kv27::kChannelCount> tenths{};
        for (std::size_t i = 0; i < tenths.size(); ++i) tenths[i] = *wanted.offsets[i];
        plan.push_back(Write(Setting::Offsets, station, kv27::WriteAllOffsets(station, tenths)));
    } else {
        for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
            const auto i = static_cast<std::size_t>(ch - 1);
            if (offsetNeeded[i])
                plan.push_back(Write(Setting::Offsets, station, kv27::WriteOffset(station, ch, *wanted.offsets[i])));
        }
    }
    // Parity and stop bits carry their list position as the step's value, which Follows later
    // hands to the port.
    if (Needed(wanted.parity, current ? &current->parity : nullptr))
        plan.push_back(Write(Setting::Parity, station, kv27::WriteParity(station, *wanted.parity), *wanted.parity));
    if (Needed(wanted.stopBits, current ? &current->stopBits : nullptr))
        plan.push_back(
            Write(Setting::StopBits, station, kv27::WriteStopBits(station, *wanted.stopBits), *wanted.stopBits));
    if (Needed(wanted.baud, current ? &current->baud : nullptr)) {
        // The profile was checked when read: its rate is on the module's list.
        const auto position = kv27::BaudRatePosition(*wanted.baud);
        if (position)
            plan.push_back(Write(Setting::Baud, station, kv27::WriteBaudRate(station, *position), *wanted.baud));
    }
    // The restart has to reach the module where it will answer after the station write, so the
    // target moves to the new station once that write is planned.
    std::uint8_t target = station;
    if (Needed(wanted.station, current ? &current->station : nullptr)) {
        plan.push_back(
            Write(Setting::Station, station, kv27::WriteStationAddress(station, *wanted.station), *wanted.station));
        target = *wanted.station;
    }
    if (options.restart)
        plan.push_back(
            Write(Setting::Restart, target, kv27::Restart(target, options.restartGuard), 0, options.restartGuard));
    return plan;
}

// Every read goes to the same station, because reads change nothing on the module; the offsets
// come back in one request for all channels.
std::vector<Step> ReadPlan(std::uint8_t station) {
    return {
        Read(Setting::Station, station, kv27::ReadStationAddress(station)),
        Read(Setting::Baud, station, kv27::ReadBaudRate(station)),
        Read(Setting::Parity, station, kv27::ReadParity(station)),
        Read(Setting::StopBits, station, kv27::ReadStopBits(station)),
        Read(Setting::Offsets, station, kv27::ReadAllOffsets(station)),
    };
}

bool TakeReading(Setting setting, const Bytes& reply, Profile& into) {
    // All four channels must decode before any is stored, so a short offsets reply leaves
    // `into.offsets` as it was.
    if (setting == Setting::Offsets) {
        std::array<std::int16_t, kv27::kChannelCount> tenths{};
        for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
            const auto v = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
            if (!v) return false;
            tenths[static_cast<std::size_t>(ch - 1)] = *v;
        }
        for (std::size_t i = 0; i < tenths.size(); ++i) into.offsets[i] = tenths[i];
        return true;
    }
    // Every other setting is one register whose value sits at kSingleValueHigh in the reply.
    const auto v = kv27::UnsignedAt(reply, kv27::kSingleValueHigh);
    if (!v) return false;
    switch (setting) {
        case Setting::Station:
            if (!kv27::StationAllowed(*v, kv27::StationUse::Module)) return false;
            into.station = static_cast<std::uint8_t>(*v);
            return true;
        // The module reports the rate as a list position; it is stored as bit/s, which is what
        // WritePlan compares and looks up again with BaudRatePosition.
        case Setting::Baud:
            if (*v >= kv27::kBaudRates.size()) return false;
            into.baud = kv27::kBaudRates[*v];
            return true;
        case Setting::Parity:
            if (*v >= kv27::kParityNames.size()) return false;
            into.parity = static_cast<std::uint8_t>(*v);
            return true;
        case Setting::StopBits:
            if (*v >= kv27::kStopBitsNames.size()) return false;
            into.stopBits = static_cast<std::uint8_t>(*v);
            return true;
        // Restart has no reading, and any setting not handled above is refused.
        default: return false;
    }
}

// Read steps and non-line writes (offsets, station, restart) return an empty change.
line::LineChange Follows(const Step& step) {
    line::LineChange change;
    if (!step.write) return change;
    switch (step.setting) {
        case Setting::Baud: change.baud = step.value; break;
        // The stop-bits position becomes the port's count: kStopBits2Position maps to 1 (two stop
        // bits) and anything else to 0.
        case Setting::StopBits: change.stopBits = step.value == kv27::kStopBits2Position ? 1 : 0; break;
        // The parity position is passed through unchanged, so the module's parity list must count
        // in the port's order (0 none, 1 odd, 2 even).
        case Setting::Parity: change.parity = static_cast<int>(step.value); break;
        default: break;
    }
    return change;
}

std::uint8_t TargetAfter(const Step& step) {
    // A station write is answered under the old address; the module answers
    // at the new one from then on.
    return step.setting == Setting::Station && step.write ? static_cast<std::uint8_t>(step.value) : step.target;
}

}  // namespace profile
