/*
 * Turns a reply whose CRC passed into field writes, chosen by the command kind it answers:
 * readings become text, list choices become a selection, and the reset echo becomes a message.
 * Each helper reads only the positions it needs and gives nothing when one of them is missing.
 */
#include "ReplyDecoder.h"
#include "ControlNames.h"

#include "protocol/RegisterMap.h"

#include <array>
#include <charconv>

namespace console {
namespace {

// Index 0 is channel 1; the per-channel kinds index these by their distance from the first kind.
constexpr std::array<const char*, kv27::kChannelCount> kTemperatureFields = {names::CH1, names::CH2, names::CH3,
                                                                             names::CH4};
constexpr std::array<const char*, kv27::kChannelCount> kOffsetFields = {names::just1, names::just2, names::just3,
                                                                        names::just4};

// Byte 1 holds the function code; its exception flag marks a Modbus exception reply.
bool IsException(std::span<const std::uint8_t> reply) {
    return reply.size() > 1 && (reply[1] & kv27::kExceptionFlag) != 0;
}

using TextOf = std::string (*)(std::int16_t);

// One register at positions 3 and 4 into one text box.
std::vector<FieldWrite> Single(std::span<const std::uint8_t> reply, const char* field, TextOf text) {
    const auto v = kv27::SignedAt(reply, kv27::kSingleValueHigh);
    if (!v) return {};
    return {{FieldWrite::Kind::Text, field, text(*v)}};
}

// Four registers, channel n at 2n+1 and 2n+2, into four boxes; all or none.
std::vector<FieldWrite> Four(std::span<const std::uint8_t> reply,
                             const std::array<const char*, kv27::kChannelCount>& fields, TextOf text) {
    std::vector<FieldWrite> out;
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const auto v = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
        // One missing channel drops all four, so the boxes never show a partial set.
        if (!v) return {};
        out.push_back({FieldWrite::Kind::Text, fields[ch - 1], text(*v)});
    }
    return out;
}

std::vector<FieldWrite> Unsigned(std::span<const std::uint8_t> reply, const char* field) {
    const auto v = kv27::UnsignedAt(reply, kv27::kSingleValueHigh);
    if (!v) return {};
    return {{FieldWrite::Kind::Text, field, std::to_string(*v)}};
}

std::vector<FieldWrite> Position(std::span<const std::uint8_t> reply, const char* list) {
    // Only the low byte carries the position; the reply must still hold both.
    if (!kv27::UnsignedAt(reply, kv27::kSingleValueHigh)) return {};
    // The low byte gives 0 to 255; Replies ignores a position past the end of the list.
    return {{FieldWrite::Kind::Select, list, {}, reply[kv27::kSingleValueLow]}};
}

}  // namespace

std::string TenthsText(std::int16_t v) {
    const float q = static_cast<float>(v) / 10.0f;
    // This is enough for any value: the longest, -32768, prints as -3276.8.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, q, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::string TemperatureText(std::int16_t v) {
    return kv27::IsTemperatureError(v) ? std::string("错误") : TenthsText(v);
}

std::vector<FieldWrite> DecodeReply(std::span<const std::uint8_t> reply, int cmdType, std::uint16_t resetGuard) {
    // This is checked before the kind, so no kind reads an exception's code as a value.
    if (IsException(reply)) return {};
    switch (cmdType) {
        case cmd::kTemperature1:
        case cmd::kTemperature1 + 1:
        case cmd::kTemperature1 + 2:
        case cmd::kTemperature1 + 3:
            // Example: kind 4 is kTemperature1 + 2, so it fills the third channel's box,
            // names::CH3.
            return Single(reply, kTemperatureFields[cmdType - cmd::kTemperature1], TemperatureText);
        case cmd::kAllTemperatures: return Four(reply, kTemperatureFields, TemperatureText);
        case cmd::kResetComm: {
            // The reply must echo the guard the request carried; another value, or a reply too
            // short to hold it, shows no success.
            const auto echoed = kv27::UnsignedAt(reply, kv27::kEchoValueHigh);
            if (!echoed || *echoed != resetGuard) return {};
            return {{FieldWrite::Kind::Message, {}, "复位成功"}};
        }
        case cmd::kId: return Unsigned(reply, names::random_ID);
        case cmd::kStationAddress: return Unsigned(reply, names::fhGPRSaddr);
        case cmd::kBaudRate: return Position(reply, names::bt);
        case cmd::kOffset1:
        case cmd::kOffset1 + 1:
        case cmd::kOffset1 + 2:
        case cmd::kOffset1 + 3: return Single(reply, kOffsetFields[cmdType - cmd::kOffset1], TenthsText);
        case cmd::kAllOffsets: return Four(reply, kOffsetFields, TenthsText);
        case cmd::kStopBits: return Position(reply, names::usart_stop);
        case cmd::kParity: return Position(reply, names::usart_PS);
        // kDetecting, kNone and any other unlisted kind decode to nothing.
        default: return {};
    }
}

}  // namespace console
