#pragma once

// The line settings of a terminal through the kernel's termios2 interface,
// which carries any speed, not only those with a B-constant.

#include "VirtualModule.h"

#include <cstdint>
#include <optional>

namespace kv27::sim {

// The speed and stop bits last set on a terminal, or nullopt when they cannot
// be read. Custom speeds (set with BOTHER) are read back exactly.
std::optional<LineSettings> QueryLine(int fd);

// Sets both directions of a terminal to `baud`, keeping every other setting.
// A rate with a B-constant is set as that constant, so that plain termios
// readers see it too; any other rate as BOTHER, as serial libraries set it.
bool SetLineSpeed(int fd, std::uint32_t baud);

// One or two stop bits, keeping every other setting.
bool SetTwoStopBits(int fd, bool two);

}  // namespace kv27::sim
