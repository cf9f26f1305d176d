#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, a 32-bit counter that wraps: compare
// two ticks by unsigned subtraction only.
using Tick = std::uint32_t;

Tick GetTickCount();

// Microseconds on the same clock as GetTickCount (its value is this one's
// thousandth, truncated to 32 bits), for what is shorter than a few ticks:
// the silence that ends a frame. Under ManualTime it moves in whole
// milliseconds with the manual clock.
using MicroTick = std::uint64_t;
MicroTick GetMicroCount();

}  // namespace platform
