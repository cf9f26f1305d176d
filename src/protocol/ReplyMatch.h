#pragma once

// Whether a burst from the line answers the request that went out. A reply is
// only believed when it carries the request's function (or that function's
// exception), the length that request implies and the station it was sent to;
// anything else on the line is somebody else's traffic, a late answer to an
// earlier request, or noise.

#include "Bytes.h"

#include <cstddef>
#include <span>

namespace kv27 {

enum class ReplyMatch {
    Answer,     // the reply to this request
    Exception,  // the module refused this request (function | 0x80, one code byte)
    Foreign,    // a frame with a good CRC that answers something else
    Garbled,    // no frame: bad CRC or too short
};

// An exception reply: station, function | 0x80, code, CRC.
inline constexpr std::size_t kExceptionReplyLength = 5;

// The length of the normal reply to a request frame; 0 when the request is
// not one this console sends (no length can be expected).
std::size_t ExpectedReplyLength(std::span<const std::uint8_t> request);

ReplyMatch MatchReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply);

// A burst as some RS-485 adapters deliver it: the request they echoed, then
// the module's reply. Returns the part after the echo when the burst starts
// with the exact request and goes on; the burst unchanged otherwise. A burst
// that is only the echo gives an empty span.
std::span<const std::uint8_t> DropLocalEcho(std::span<const std::uint8_t> request, std::span<const std::uint8_t> burst);

}  // namespace kv27
