#include "StationBus.h"

#include "Module1.h"

#include <algorithm>

namespace kv27::sim {
namespace {

constexpr std::uint16_t kDerivedIdBase = 0x4B00;
constexpr std::uint16_t kRepeatStep = 0x0100;

}  // namespace

std::uint16_t DerivedId(std::uint8_t address, std::size_t earlierWithSameAddress) {
    return static_cast<std::uint16_t>(kDerivedIdBase + address + kRepeatStep * earlierWithSameAddress);
}

std::optional<Bytes> OnTheWire(const std::vector<Bytes>& replies) {
    if (replies.empty()) return std::nullopt;
    if (replies.size() == 1) return replies.front();
    std::size_t longest = 0;
    for (const Bytes& r : replies) longest = std::max(longest, r.size());
    Bytes wire(longest, 0xFF);  // an idle line reads as ones
    for (const Bytes& r : replies)
        for (std::size_t i = 0; i < r.size(); ++i) wire[i] &= r[i];
    // Identical replies would overlay into a good frame; real drivers are never
    // in step to the bit, so the receiver gets a broken character.
    if (wire.size() >= 2 && CheckCRC(wire, wire.size())) wire.back() ^= 0x01;
    return wire;
}

std::optional<Bytes> AnswerOnBus(std::span<VirtualModule* const> stations, std::span<const std::uint8_t> frame,
                                 const LineSettings* line) {
    std::vector<Bytes> replies;
    for (VirtualModule* m : stations) {
        if (line && !m->Understands(*line)) continue;
        if (auto r = m->Handle(frame)) replies.push_back(std::move(*r));
    }
    return OnTheWire(replies);
}

}  // namespace kv27::sim
