#include "ReplyMatch.h"

#include "Module1.h"
#include "RegisterMap.h"

#include <algorithm>

namespace kv27 {
namespace {

constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kHeaderSize = 2;         // station, function
constexpr std::size_t kReadReplyOverhead = 5;  // station, function, byte count, CRC
constexpr std::size_t kWriteReplyLength = 8;   // station, function, register, value or count, CRC
constexpr std::size_t kReadRequestLength = 8;
constexpr std::size_t kMaxReadRegisters = 125;

}  // namespace

std::size_t ExpectedReplyLength(std::span<const std::uint8_t> request) {
    if (request.size() < kHeaderSize + kCrcSize) return 0;
    switch (request[1]) {
        case kFnReadHolding: {
            if (request.size() != kReadRequestLength) return 0;
            const std::uint16_t count = ToUnsigned16(request[4], request[5]);
            if (count == 0 || count > kMaxReadRegisters) return 0;
            return kReadReplyOverhead + 2u * count;
        }
        case kFnWriteSingle:
        case kFnWriteMultiple: return kWriteReplyLength;
        default: return 0;
    }
}

ReplyMatch MatchReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply) {
    if (reply.size() < kHeaderSize + kCrcSize || !CheckCRC(reply, reply.size())) return ReplyMatch::Garbled;
    if (request.size() < kHeaderSize) return ReplyMatch::Foreign;
    // A request to the broadcast address is answered by whichever module hears it.
    const bool stationOk = request[0] == kBroadcastAddress || reply[0] == request[0];
    if (!stationOk) return ReplyMatch::Foreign;
    const std::uint8_t fn = request[1];
    if (reply[1] == (fn | kExceptionFlag) && reply.size() == kExceptionReplyLength) return ReplyMatch::Exception;
    if (reply[1] != fn || reply.size() != ExpectedReplyLength(request)) return ReplyMatch::Foreign;
    switch (fn) {
        case kFnReadHolding:
            // The byte count must agree with the registers asked for.
            if (reply[2] != reply.size() - kReadReplyOverhead) return ReplyMatch::Foreign;
            break;
        case kFnWriteSingle:
            // The module echoes the register and the value it wrote.
            if (!std::equal(request.begin() + kHeaderSize, request.begin() + 6, reply.begin() + kHeaderSize))
                return ReplyMatch::Foreign;
            break;
        case kFnWriteMultiple:
            // The module repeats the first register and the count.
            if (request.size() < 6 ||
                !std::equal(request.begin() + kHeaderSize, request.begin() + 6, reply.begin() + kHeaderSize))
                return ReplyMatch::Foreign;
            break;
        default: return ReplyMatch::Foreign;
    }
    return ReplyMatch::Answer;
}

std::span<const std::uint8_t> DropLocalEcho(std::span<const std::uint8_t> request,
                                            std::span<const std::uint8_t> burst) {
    if (request.empty() || burst.size() < request.size()) return burst;
    if (!std::equal(request.begin(), request.end(), burst.begin())) return burst;
    const auto rest = burst.subspan(request.size());
    // Only the echo, or the echo followed by a well-formed frame, is taken for
    // an echoing adapter; a request followed by anything else is left whole
    // (it fails the CRC and is dropped as noise).
    if (rest.empty() || CheckCRC(rest, rest.size())) return rest;
    return burst;
}

}  // namespace kv27
