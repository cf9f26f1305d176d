#include "ComPortServer.h"

#include <string_view>

namespace kv27::sim {
namespace {

using namespace kv27::telnet;

constexpr std::string_view kSignatureText = "kv27-sim";
constexpr std::uint8_t kAsk = 0;
constexpr std::uint8_t kMinDatasize = 5;
constexpr std::uint8_t kMaxDatasize = 8;
constexpr std::uint8_t kMaxParity = 5;  // none, odd, even, mark, space
// SET-CONTROL's values that protocol/Telnet.h does not name, as the option numbers them.
constexpr std::uint8_t kControlAskBreak = 4;
constexpr std::uint8_t kControlBreakOn = 5;
constexpr std::uint8_t kControlBreakOff = 6;
constexpr std::uint8_t kControlAskDtr = 7;
constexpr std::uint8_t kControlAskRts = 10;
constexpr std::uint8_t kControlAskInbound = 13;
constexpr std::uint8_t kControlInboundNone = 14;
constexpr std::uint8_t kControlInboundLast = 19;
constexpr std::uint8_t kPurgeReceived = 1;
constexpr std::uint8_t kPurgeSent = 2;
constexpr std::uint8_t kPurgeBoth = 3;

bool Agreeable(std::uint8_t option) { return option == kBinary || option == kSuppressGoAhead || option == kComPort; }

}  // namespace

ComPortServer::ComPortServer(PtyLine& line) : line_(line) {}

void ComPortServer::FromClient(std::span<const std::uint8_t> data, std::int64_t, BridgeOut& out) {
    // Byte by byte, so that data before a command reaches the line before the
    // command changes it, and data after it after.
    Bytes plain;
    std::vector<Event> events;
    for (const std::uint8_t& b : data) {
        decoder_.Feed(std::span(&b, 1), plain, events);
        if (events.empty()) continue;
        Append(out.toLine, plain);
        plain.clear();
        for (const Event& event : events) {
            if (event.kind == Event::Kind::Negotiation)
                Negotiate(event, out);
            else if (event.option == kComPort)
                Command(event.payload, out);
        }
        events.clear();
    }
    Append(out.toLine, plain);
}

void ComPortServer::FromLine(std::span<const std::uint8_t> data, std::int64_t, BridgeOut& out) {
    Append(out.toClient, EscapeData(data));
}

void ComPortServer::Negotiate(const Event& event, BridgeOut& out) {
    // Answer only a change, so that two sides never echo each other forever.
    const std::uint8_t option = event.option;
    switch (event.verb) {
        case kWill:
            if (!Agreeable(option))
                Append(out.toClient, Negotiation(kDont, option));
            else if (heDoes_.insert(option).second)
                Append(out.toClient, Negotiation(kDo, option));
            break;
        case kWont:
            if (heDoes_.erase(option) > 0) Append(out.toClient, Negotiation(kDont, option));
            break;
        case kDo:
            if (!Agreeable(option))
                Append(out.toClient, Negotiation(kWont, option));
            else if (weDo_.insert(option).second)
                Append(out.toClient, Negotiation(kWill, option));
            break;
        case kDont:
            if (weDo_.erase(option) > 0) Append(out.toClient, Negotiation(kWont, option));
            break;
        default: break;
    }
}

void ComPortServer::Command(const Bytes& payload, BridgeOut& out) {
    if (payload.empty()) return;
    const std::uint8_t code = payload[0];
    const std::span<const std::uint8_t> value = std::span(payload).subspan(1);
    const auto answer = [&](const Bytes& v) {
        Append(out.toClient, ComPortCommand(static_cast<std::uint8_t>(code + kServerOffset), v));
    };
    const std::uint8_t one = value.empty() ? kAsk : value[0];
    switch (code) {
        case kSignature:
            // A client's own signature needs no answer; an empty one asks for ours.
            if (value.empty()) answer(Bytes(kSignatureText.begin(), kSignatureText.end()));
            break;
        case kSetBaudrate:
            if (const auto rate = ReadRate(value)) answer(RateValue(Baudrate(*rate)));
            break;
        case kSetDatasize:
            if (one >= kMinDatasize && one <= kMaxDatasize) datasize_ = one;
            answer({datasize_});
            break;
        case kSetParity:
            if (one != kAsk && one <= kMaxParity) parity_ = one;
            answer({parity_});
            break;
        case kSetStopsize: answer({Stopsize(one)}); break;
        case kSetControl: answer({Control(one)}); break;
        case kSetLinestateMask:
        case kSetModemstateMask: answer({one}); break;
        case kPurgeData:
            if (one >= kPurgeReceived && one <= kPurgeBoth) {
                line_.Purge(one != kPurgeSent, one != kPurgeReceived);
                answer({one});
            }
            break;
        default: break;  // notifications and flow suspension: nothing to answer
    }
}

std::uint32_t ComPortServer::Baudrate(std::uint32_t asked) {
    if (asked != 0) line_.SetBaud(asked);
    const auto now = line_.Settings();
    return now ? now->baud : 0;
}

std::uint8_t ComPortServer::Stopsize(std::uint8_t asked) {
    // 1.5 stop bits: a pseudo-terminal has no such setting, the line stays as it is.
    if (asked == kStopOne || asked == kStopTwo) line_.SetTwoStopBits(asked == kStopTwo);
    const auto now = line_.Settings();
    return now && now->twoStopBits ? kStopTwo : kStopOne;
}

std::uint8_t ComPortServer::Control(std::uint8_t asked) {
    // Modem lines are acknowledged and kept, without effect: a pseudo-terminal has none.
    switch (asked) {
        case kControlDtrOn:
        case kControlDtrOff: dtr_ = asked; return dtr_;
        case kControlAskDtr: return dtr_;
        case kControlRtsOn:
        case kControlRtsOff: rts_ = asked; return rts_;
        case kControlAskRts: return rts_;
        case kControlAskBreak:
        case kControlBreakOff:
        case kControlBreakOn: return kControlBreakOff;
        default:
            // Flow control: the port has none.
            return asked >= kControlAskInbound && asked <= kControlInboundLast ? kControlInboundNone : kControlNoFlow;
    }
}

}  // namespace kv27::sim
