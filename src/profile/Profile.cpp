/*
 * Tells whether a profile holds any setting at all, and whether any of them is a line setting.
 */
#include "Profile.h"

#include <algorithm>

namespace profile {

bool Profile::Empty() const {
    return !ChangesLine() && std::none_of(offsets.begin(), offsets.end(), [](const auto& o) { return o.has_value(); });
}

bool Profile::ChangesLine() const { return station || baud || parity || stopBits; }

}  // namespace profile
