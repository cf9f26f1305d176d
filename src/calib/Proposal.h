#pragma once

// The single-point trim of one channel: how far its reading is from the
// reference, and the offset that takes that away. Everything in tenths of a
// degree, as the module counts, so that rounding happens once, at the end.

#include <QString>

#include <cstdint>
#include <optional>

namespace calib {

// What the module's offset register can hold (-12.8 .. 12.7 °C).
inline constexpr int kMinOffsetTenths = -128;
inline constexpr int kMaxOffsetTenths = 127;

enum class Verdict {
    LeftOut,     // no reference given: the channel keeps its offset
    InError,     // the channel reports its error mark or does not answer
    OutOfRange,  // the offset it would need is beyond the register: the sensor wants checking
    Proposed,    // a new offset, within the register
};

struct ChannelInput {
    std::optional<std::int16_t> referenceTenths;  // none: left out
    std::optional<double> meanTenths;             // none: in error or without answers
    std::int16_t currentOffsetTenths = 0;         // as read from the module
    // An error within ± this keeps the current offset: a channel a few
    // hundredths off is noise, and trimming it by a tenth makes it worse.
    double limitTenths = 0;
};

struct ChannelProposal {
    Verdict verdict = Verdict::LeftOut;
    double errorTenths = 0;  // mean - reference
    std::int16_t currentOffsetTenths = 0;
    int proposedTenths = 0;            // current - error, rounded; shown even when out of range
    std::int16_t newOffsetTenths = 0;  // what a write puts there: the proposal, else the current offset

    bool Writes() const { return verdict == Verdict::Proposed && newOffsetTenths != currentOffsetTenths; }
};

ChannelProposal Propose(const ChannelInput& input);

// Why a channel gets no new offset, in the interface's language; empty for a proposal.
QString VerdictText(Verdict verdict);

}  // namespace calib
