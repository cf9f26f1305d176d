#pragma once

// How a reference thermometer's reading is typed, in the window's boxes and
// on the tool's command line alike: degrees with at most one decimal
// ("25.0", "-20", "0.5"), up to four whole digits, spaces around it ignored.
// A finer value is refused rather than rounded: the reference's last digit
// is what the certificate states.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kv27 {

// The reading in tenths; nullopt when the text is not one.
std::optional<std::int16_t> ReadReference(std::string_view text);

// Four comma-separated readings ("25.0,-20.0,,0"): an empty field leaves its
// channel out; false when a field is not a reading, there are not four, or
// every one is empty (`out` is then left as it was).
bool ReadReferences(std::string_view text, std::array<std::optional<std::int16_t>, 4>& out);

}  // namespace kv27
