#pragma once

#include <cstdint>
#include <vector>

// A frame, a reply or a buffer: zero-based unsigned bytes.
using Bytes = std::vector<std::uint8_t>;
