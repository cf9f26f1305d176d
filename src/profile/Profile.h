#pragma once

#include "protocol/RegisterMap.h"

#include <array>
#include <cstdint>
#include <optional>

namespace profile {

// The file's format tag and the newest version this program reads and writes.
inline constexpr char kFormatTag[] = "kv27-profile";
inline constexpr int kVersion = 1;

// A module's configuration, or the part of it a technician wants copied:
// whatever is left out is neither written nor checked. Values are held as
// the registers hold them, so that comparing a profile with what a module
// reports back is exact; the file shows them as a technician reads them.
struct Profile {
    std::optional<std::uint8_t> station;   // 1 to 247
    std::optional<std::uint32_t> baud;     // bit/s, one of kv27::kBaudRates but never 43000
    std::optional<std::uint8_t> parity;    // position in kv27::kParityNames
    std::optional<std::uint8_t> stopBits;  // position in kv27::kStopBitsNames, never 1.5
    // Offsets of channels 1 to 4 in tenths of a degree (the register's unit).
    std::array<std::optional<std::int16_t>, kv27::kChannelCount> offsets{};

    bool Empty() const;
    // Holds one of the line settings (a write that changes how the module is reached).
    bool ChangesLine() const;
    bool operator==(const Profile&) const = default;
};

}  // namespace profile
