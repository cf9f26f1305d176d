/*
 * Accumulates one burst's bytes, with a timestamp per piece, and judges whether they complete a
 * request's reply. Add stores at most kMaxBytes. Complete checks the reply after any echo by
 * length and CRC. Take hands the bytes and stamps out and empties the burst for the next one.
 */
#include "ReplyBurst.h"

#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "protocol/ReplyMatch.h"

#include <algorithm>

namespace line {

platform::Tick Burst::At(std::size_t offset) const {
    // Stamps are in offset order, so the last one at or before offset wins; with no stamps the
    // result is 0.
    platform::Tick at = stamps.empty() ? 0 : stamps.front().at;
    for (const Stamp& s : stamps)
        if (s.offset <= offset) at = s.at;
    return at;
}

void ReplyBurst::Add(std::span<const std::uint8_t> bytes, platform::MicroTick now) {
    if (bytes.empty()) return;
    if (bytes_.empty()) startedAt_ = now;
    lastAt_ = now;
    // Room left under the cap; bytes beyond it are dropped but still refresh lastAt_, so a long
    // burst still counts as busy.
    const std::size_t room = kMaxBytes - std::min(kMaxBytes, bytes_.size());
    const std::size_t kept = std::min(room, bytes.size());
    // A piece that is dropped entirely gets no stamp, which keeps each stamp's offset inside the
    // bytes.
    if (kept > 0) stamps_.push_back({bytes_.size(), static_cast<platform::Tick>(now / 1000)});
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
}

bool ReplyBurst::StartsWith(std::span<const std::uint8_t> request) const {
    return !request.empty() && bytes_.size() >= request.size() &&
           std::equal(request.begin(), request.end(), bytes_.begin());
}

bool ReplyBurst::Complete(std::span<const std::uint8_t> request, const serial::LineFormat& format,
                          platform::MicroTick now, Echo echo, bool whole) const {
    if (bytes_.empty() || request.size() < 2) return false;
    if (!whole && now - lastAt_ < static_cast<platform::MicroTick>(serial::SilenceUs(format))) return false;
    std::span<const std::uint8_t> reply = kv27::DropLocalEcho(request, bytes_);
    if (reply.empty()) {
        // Only the request came back: a single write is answered with its
        // own echo; a read's reply is still to come.
        if (request[1] != kv27::kFnWriteSingle || echo != Echo::No) return false;
        reply = bytes_;
    }
    if (reply.size() < 2 || !kv27::CheckCRC(reply, reply.size())) return false;
    const bool normal = reply[1] == request[1] && reply.size() == kv27::ExpectedReplyLength(request);
    const bool exception =
        reply[1] == (request[1] | kv27::kExceptionFlag) && reply.size() == kv27::kExceptionReplyLength;
    return normal || exception;
}

Burst ReplyBurst::Take() {
    Burst out{std::move(bytes_), std::move(stamps_)};
    Clear();
    return out;
}

void ReplyBurst::Clear() {
    bytes_.clear();
    stamps_.clear();
}

}  // namespace line
