#pragma once

// Whether and how far to trim one channel, from its as-found errors at every
// point of a calibration. The module has an offset register only: it can
// shift a channel, never tilt it. So a channel whose errors differ across the
// points by more than the tolerance wants repair, and trimming it would only
// hide the fault at one point. Errors in tenths of a degree.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace calib {

// What the module's offset register can hold (-12.8 .. 12.7 °C).
inline constexpr int kMinOffsetTenths = -128;
inline constexpr int kMaxOffsetTenths = 127;

enum class Action {
    LeftOut,       // no reference at any point: nothing claimed
    InError,       // a point without a stable reading: nothing to judge by
    NoAdjustment,  // every error within the adjustment limit: trimming would chase noise
    Adjust,        // the offset that makes the largest error over the points least
    Repair,        // the errors' spread exceeds the tolerance: gain or linearity, not offset
    OutOfRange,    // the offset it would need is beyond the register
};

struct AdjustRule {
    int toleranceTenths = 0;
    double limitTenths = 0;  // as-found errors all within ± this: left as it is
};

struct Adjustment {
    Action action = Action::LeftOut;
    double spreadTenths = 0;   // largest error - smallest error
    double largestTenths = 0;  // the largest |error|
    std::int16_t currentOffsetTenths = 0;
    int proposedTenths = 0;            // current - centre of the errors, rounded; shown even when refused
    std::int16_t newOffsetTenths = 0;  // what a write puts there: the proposal, else the current offset

    bool Writes() const { return action == Action::Adjust && newOffsetTenths != currentOffsetTenths; }
    // What the trim moves every reading by.
    int ShiftTenths() const { return newOffsetTenths - currentOffsetTenths; }
};

// `errors`: one per point the channel was visited at, none where it had no
// stable reading; empty for a channel left out.
Adjustment Adjust(const std::vector<std::optional<double>>& errorsTenths, std::int16_t currentOffsetTenths,
                  const AdjustRule& rule);

// The default adjustment limit: half the tolerance.
double DefaultLimitTenths(int toleranceTenths);

// What the channel got, in the interface's language: "no adjustment", "repair", ...
QString ActionText(Action action);

}  // namespace calib
