#pragma once

// How far a channel is from settling, in words the user can act on: while it
// waits, its spread against the limit; once it has waited a few windows, what
// keeps it from settling and what would help. The window and kv27-ctl say the
// same.

#include "Stability.h"

#include <QString>

namespace calib {

// Windows a channel may wait before it is said what keeps it waiting: one to
// fill, one for a temperature still moving when the window opened, one more.
constexpr int kStuckWindows = 3;

// "0.30 > 0.10" (or "0.10 ≤ 0.10"): the spread over the window against the
// limit, in °C; empty while the window holds no spread (an error mark, a poll
// unanswered).
QString SpreadAgainstLimit(const StabilityState& state, const StabilitySettings& settings);

// Not stable after kStuckWindows windows.
bool Stuck(const StabilityState& state, const StabilitySettings& settings);

// One sentence for a stuck channel (0..3): its largest spread against the
// limit and the advice, or the error marks and unanswered polls (or the
// silence) that keep it from settling.
QString StuckText(int channel, const StabilityState& state, const StabilitySettings& settings);

}  // namespace calib
