/*
 * Buffers incoming request bytes and cuts them into frames two ways. Feed closes a frame once the
 * length given by its function code and byte count is reached. Idle, which Feed also runs first,
 * hands on whatever is held once gapMs_ has passed since the last byte. An overlong run is
 * dropped, and later bytes are ignored until such a silence; Deadline tells the caller when Idle
 * is due.
 */
#include "RtuFramer.h"

#include "RegisterMap.h"
#include "serial/WireTime.h"

#include <algorithm>

namespace kv27::sim {

std::optional<std::size_t> RtuFramer::ExpectedLength() const {
    if (buffer_.size() < 2) return std::nullopt;
    switch (buffer_[1]) {
        case kFnReadHolding:
        case kFnWriteSingle: return 8;
        case kFnWriteMultiple:
            if (buffer_.size() < 7) return std::nullopt;
            // Address, function, start, count, byte count at index 6, its data and two CRC bytes:
            // a byte count of 4 gives 13. A byte count that would take the frame past kMaxFrame is
            // cut off at 256 by the overflow branch instead.
            return std::size_t{9} + buffer_[6];
        default: return std::nullopt;
    }
}

void RtuFramer::Feed(std::span<const std::uint8_t> data, std::int64_t nowMs, std::vector<Bytes>& frames) {
    if (data.empty()) return;
    // A silence that ended before these bytes first closes what was held, so old bytes never join
    // the new ones.
    Idle(nowMs, frames);
    lastByteMs_ = nowMs;
    for (std::uint8_t b : data) {
        if (overflow_) continue;
        buffer_.push_back(b);
        if (const auto expected = ExpectedLength(); expected && buffer_.size() == *expected) {
            // The clear() after the move makes the buffer empty again, whatever state the move
            // left it in.
            frames.push_back(std::move(buffer_));
            buffer_.clear();
        } else if (buffer_.size() >= kMaxFrame) {
            buffer_.clear();
            overflow_ = true;
        }
    }
}

void RtuFramer::Idle(std::int64_t nowMs, std::vector<Bytes>& frames) {
    if (nowMs - lastByteMs_ < gapMs_) return;
    if (!buffer_.empty()) frames.push_back(std::move(buffer_));
    buffer_.clear();
    overflow_ = false;
}

std::optional<std::int64_t> RtuFramer::Deadline() const {
    // While overflowing the buffer is empty but a deadline is still given, so that the caller
    // calls Idle and the drop ends.
    if (buffer_.empty() && !overflow_) return std::nullopt;
    return lastByteMs_ + gapMs_;
}

std::int64_t FrameGapMs(std::uint32_t baud, std::int64_t floorMs) {
    if (baud == 0) return floorMs;
    // The pseudo-terminal keeps no parity setting: the longer character, with
    // a parity bit, is the safe guess.
    const serial::LineFormat format{static_cast<long>(baud), serial::CharBits(true, false)};
    return std::max<std::int64_t>(serial::SilenceMs(format), floorMs);
}

}  // namespace kv27::sim
