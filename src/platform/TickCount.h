#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, a 32-bit counter that wraps: compare
// two ticks by unsigned subtraction only.
using Tick = std::uint32_t;

Tick GetTickCount();

}  // namespace platform
