#pragma once

// Several modules on one RS-485 pair. Each hears every request; whatever they
// answer goes on the pair at the same moment. Two drivers on one pair give
// neither's frame: the receiver sees a mix of both that no CRC accepts.

#include "Bytes.h"
#include "VirtualModule.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv27::sim {

// The ID a station gets when the command line names none: distinct for
// every station of one line (a repeated address gets another hundred).
std::uint16_t DerivedId(std::uint8_t address, std::size_t earlierWithSameAddress);

// What the line carries when these replies go out at once: nothing, the one
// reply, or the overlay of several (a dominant low level wins each bit, as on
// a pair driven from two ends), never with a correct CRC.
std::optional<Bytes> OnTheWire(const std::vector<Bytes>& replies);

// Every station that understands the line (all of them when `line` is null)
// handles the frame; their replies meet on the wire.
std::optional<Bytes> AnswerOnBus(std::span<VirtualModule* const> stations, std::span<const std::uint8_t> frame,
                                 const LineSettings* line);

}  // namespace kv27::sim
