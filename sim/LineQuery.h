#pragma once

#include "VirtualModule.h"

#include <optional>

namespace kv27::sim {

// The speed and stop bits last set on a terminal, or nullopt when they cannot
// be read. Custom speeds (set with BOTHER) are read back exactly.
std::optional<LineSettings> QueryLine(int fd);

}  // namespace kv27::sim
