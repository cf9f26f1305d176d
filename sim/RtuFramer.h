#pragma once

// Cuts the incoming byte stream into request frames. Functions 03, 06 and 16
// carry their own length, so such a frame is complete as soon as its last byte
// is in; anything else (another function, a torn frame, line noise) ends at a
// silence, which also puts the next frame back in step.

#include "Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv27::sim {

class RtuFramer {
public:
    static constexpr std::size_t kMaxFrame = 256;  // longest Modbus RTU frame

    explicit RtuFramer(std::int64_t gapMs) : gapMs_(gapMs) {}
    void SetGap(std::int64_t gapMs) { gapMs_ = gapMs; }

    // Bytes that arrived at nowMs; frames completed by them go to `frames`.
    void Feed(std::span<const std::uint8_t> data, std::int64_t nowMs, std::vector<Bytes>& frames);
    // Nothing arrived up to nowMs: ends a frame that only silence delimits.
    void Idle(std::int64_t nowMs, std::vector<Bytes>& frames);
    // When Idle() would end the bytes held now; nullopt when nothing is held.
    std::optional<std::int64_t> Deadline() const;

private:
    std::optional<std::size_t> ExpectedLength() const;

    std::int64_t gapMs_;
    Bytes buffer_;
    std::int64_t lastByteMs_ = 0;
    bool overflow_ = false;  // dropping bytes until the next silence
};

// Silence that ends a frame at a given rate: the line's rule for 3.5
// characters of 11 bits, but never under `floorMs`, since a pseudo-terminal
// delivers bytes in bursts.
std::int64_t FrameGapMs(std::uint32_t baud, std::int64_t floorMs);

}  // namespace kv27::sim
