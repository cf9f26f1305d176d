#include "LineNoise.h"

#include "RtuFramer.h"

namespace kv27::sim {
namespace {

std::uint16_t CrcStep(std::uint16_t crc, std::uint8_t b) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : crc >> 1;
    return crc;
}

}  // namespace

std::uint8_t LineNoise::Next() {
    // Data followed by its own CRC leaves the CRC register at zero, so a byte is
    // refused when it would bring any run of 3+ bytes to zero. Each run rules out
    // at most one value and there are at most 254 such runs, so a value is always left.
    auto candidate = static_cast<std::uint8_t>(rng_() & 0xFF);
    for (int tries = 0; tries < 256; ++tries, ++candidate) {
        bool refused = false;
        for (const Run& run : runs_) {
            if (run.length >= 2 && CrcStep(run.crc, candidate) == 0) {
                refused = true;
                break;
            }
        }
        if (!refused) break;
    }
    for (Run& run : runs_) {
        run.crc = CrcStep(run.crc, candidate);
        ++run.length;
    }
    runs_.push_back({CrcStep(0xFFFF, candidate), 1});
    while (!runs_.empty() && runs_.front().length >= RtuFramer::kMaxFrame) runs_.pop_front();
    return candidate;
}

Bytes LineNoise::Take(std::size_t n) {
    Bytes out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(Next());
    return out;
}

}  // namespace kv27::sim
