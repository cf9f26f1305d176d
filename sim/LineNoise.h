#pragma once

// Noise for the line (the flood and garbage fault options). Each byte is
// random but chosen so that no run of 3 to 256 noise bytes ending at it has a
// correct Modbus CRC: the console may take noise for garbage, never for an answer.

#include "Bytes.h"

#include <cstdint>
#include <deque>
#include <random>

namespace kv27::sim {

class LineNoise {
public:
    explicit LineNoise(std::uint32_t seed) : rng_(seed) {}
    std::uint8_t Next();
    Bytes Take(std::size_t n);

private:
    struct Run {
        std::uint16_t crc;  // CRC register over the run so far
        std::size_t length;
    };
    std::deque<Run> runs_;  // one per start position within the last frame length
    std::mt19937 rng_;
};

}  // namespace kv27::sim
