// The telnet decoder on whatever a device server sends. The first input byte
// picks the size of the pieces the rest arrives in: the data and the events
// are the same whichever pieces, a subnegotiation never holds more than the
// decoder keeps, and what the encoder makes decodes back to what it was made
// from.

#include "Check.h"
#include "Telnet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace kv27;
using namespace kv27::telnet;

namespace {

constexpr std::size_t kMostPayload = 64;  // what the decoder keeps of a subnegotiation

bool Same(const Event& a, const Event& b) {
    return a.kind == b.kind && a.verb == b.verb && a.option == b.option && a.payload == b.payload;
}

bool Same(const std::vector<Event>& a, const std::vector<Event>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const Event& x, const Event& y) { return Same(x, y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 9 + 1;
    const std::span<const std::uint8_t> in(data + 1, size - 1);

    Decoder whole;
    Bytes wholeData;
    std::vector<Event> wholeEvents;
    whole.Feed(in, wholeData, wholeEvents);
    KV27_CHECK(wholeData.size() <= in.size());
    for (const Event& e : wholeEvents) {
        KV27_CHECK(e.payload.size() < kMostPayload);
        if (e.kind == Event::Kind::Negotiation) {
            KV27_CHECK(e.verb == kDo || e.verb == kDont || e.verb == kWill || e.verb == kWont);
            KV27_CHECK(e.payload.empty());
        } else {
            KV27_CHECK(e.verb == kSb);
        }
    }

    Decoder pieces;
    Bytes piecesData;
    std::vector<Event> piecesEvents;
    for (std::size_t at = 0; at < in.size(); at += piece)
        pieces.Feed(in.subspan(at, std::min(piece, in.size() - at)), piecesData, piecesEvents);
    KV27_CHECK(piecesData == wholeData);
    KV27_CHECK(Same(piecesEvents, wholeEvents));

    // Data escaped for the wire comes back as it was, with no event.
    Decoder plain;
    Bytes plainData;
    std::vector<Event> plainEvents;
    plain.Feed(EscapeData(in), plainData, plainEvents);
    KV27_CHECK(plainEvents.empty());
    KV27_CHECK(plainData.size() == in.size() && std::equal(in.begin(), in.end(), plainData.begin()));

    // A com-port command, and a negotiation behind it.
    // Command codes are small numbers (0 to 12, and 100 above for the
    // server's), never the IAC byte, so they go out as they are.
    const std::uint8_t code = data[0] % kIac;
    const std::span<const std::uint8_t> value = in.first(std::min<std::size_t>(in.size(), kMostPayload));
    Bytes wire = ComPortCommand(code, value);
    const Bytes will = Negotiation(kWill, data[0]);
    wire.insert(wire.end(), will.begin(), will.end());
    Decoder command;
    Bytes commandData;
    std::vector<Event> commandEvents;
    command.Feed(wire, commandData, commandEvents);
    KV27_CHECK(commandData.empty());
    const bool kept = value.size() + 1 < kMostPayload;  // the code and the value
    KV27_CHECK(commandEvents.size() == (kept ? 2u : 1u));
    if (kept) {
        const Event& e = commandEvents.front();
        KV27_CHECK(e.kind == Event::Kind::Subnegotiation && e.option == kComPort);
        KV27_CHECK(e.payload.size() == value.size() + 1 && e.payload[0] == code);
        KV27_CHECK(std::equal(value.begin(), value.end(), e.payload.begin() + 1));
        if (value.size() == 4) KV27_CHECK(RateValue(*ReadRate(value)) == Bytes(value.begin(), value.end()));
    }
    const Event& last = commandEvents.back();
    KV27_CHECK(last.kind == Event::Kind::Negotiation && last.verb == kWill && last.option == data[0]);
    return 0;
}
