/*
 * Builds telnet negotiation and com-port option frames and decodes a peer's byte stream. Outgoing
 * values pass through EscapeData so a 0xFF inside them cannot be read as IAC. Decoder runs a
 * byte-at-a-time state machine whose state, pending verb and partly built subnegotiation live in
 * its members, so one Decoder must see a connection's bytes in order across Feed calls.
 */
#include "Telnet.h"

namespace kv27::telnet {

Bytes Negotiation(std::uint8_t verb, std::uint8_t option) { return {kIac, verb, option}; }

Bytes ComPortCommand(std::uint8_t code, std::span<const std::uint8_t> value) {
    // Only the value is escaped; the IAC SE appended after it is what the peer looks for to end
    // the subnegotiation.
    Bytes out{kIac, kSb, kComPort, code};
    const Bytes escaped = EscapeData(value);
    out.insert(out.end(), escaped.begin(), escaped.end());
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

Bytes RateValue(std::uint32_t bitsPerSecond) {
    // Most significant byte first: 9600 gives 00 00 25 80.
    return {static_cast<std::uint8_t>(bitsPerSecond >> 24), static_cast<std::uint8_t>(bitsPerSecond >> 16),
            static_cast<std::uint8_t>(bitsPerSecond >> 8), static_cast<std::uint8_t>(bitsPerSecond)};
}

std::optional<std::uint32_t> ReadRate(std::span<const std::uint8_t> value) {
    // Any length but four is refused rather than padded.
    if (value.size() != 4) return std::nullopt;
    return (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) | (std::uint32_t{value[2]} << 8) |
           std::uint32_t{value[3]};
}

Bytes EscapeData(std::span<const std::uint8_t> data) {
    Bytes out;
    out.reserve(data.size());
    for (const std::uint8_t b : data) {
        out.push_back(b);
        if (b == kIac) out.push_back(kIac);
    }
    return out;
}

void Decoder::Feed(std::span<const std::uint8_t> in, Bytes& data, std::vector<Event>& events) {
    for (const std::uint8_t b : in) {
        switch (state_) {
            case State::Data:
                if (b == kIac)
                    state_ = State::Iac;
                else
                    data.push_back(b);
                break;
            case State::Iac:
                if (b == kIac) {
                    data.push_back(kIac);
                    state_ = State::Data;
                } else if (b == kDo || b == kDont || b == kWill || b == kWont) {
                    verb_ = b;
                    state_ = State::Verb;
                } else if (b == kSb) {
                    state_ = State::SbOption;
                } else {
                    state_ = State::Data;  // a two-byte command: nothing for us
                }
                break;
            case State::Verb:
                events.push_back({Event::Kind::Negotiation, verb_, b, {}});
                state_ = State::Data;
                break;
            case State::SbOption:
                sb_ = {Event::Kind::Subnegotiation, kSb, b, {}};
                state_ = State::Sb;
                break;
            case State::Sb:
                // Bytes past kMaxPayload are dropped, but the state still waits for IAC SE, so the
                // rest of an oversized subnegotiation does not spill into data.
                if (b == kIac)
                    state_ = State::SbIac;
                else if (sb_.payload.size() < kMaxPayload)
                    sb_.payload.push_back(b);
                break;
            case State::SbIac:
                if (b == kSe) {
                    // Emitted only with fewer than kMaxPayload bytes collected; a payload that
                    // reached the cap is discarded whole, and sb_ is cleared either way.
                    if (sb_.payload.size() < kMaxPayload) events.push_back(sb_);
                    sb_ = {};
                    state_ = State::Data;
                } else {
                    // A doubled 0xFF inside the subnegotiation, or a peer's
                    // slip: keep the byte and stay inside until IAC SE.
                    if (sb_.payload.size() < kMaxPayload) sb_.payload.push_back(b);
                    state_ = State::Sb;
                }
                break;
        }
    }
}

}  // namespace kv27::telnet
