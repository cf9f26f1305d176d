#pragma once

// Telnet as a device server speaks it to let the PC set the remote line
// (the com-port option): negotiation, the option's commands, and 0xFF in the
// data doubled. Pure byte work; the sockets are the caller's.

#include "Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv27::telnet {

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPort = 44;

// The com-port option's commands as the client sends them; the server
// answers each with the same code plus kServerOffset.
enum ComPortCommand : std::uint8_t {
    kSignature = 0,
    kSetBaudrate = 1,
    kSetDatasize = 2,
    kSetParity = 3,
    kSetStopsize = 4,
    kSetControl = 5,
    kNotifyLinestate = 6,
    kNotifyModemstate = 7,
    kFlowSuspend = 8,
    kFlowResume = 9,
    kSetLinestateMask = 10,
    kSetModemstateMask = 11,
    kPurgeData = 12,
};
inline constexpr std::uint8_t kServerOffset = 100;

// Values of the commands. 0 asks for the value in effect.
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kParityOdd = 2;
inline constexpr std::uint8_t kParityEven = 3;
inline constexpr std::uint8_t kStopOne = 1;
inline constexpr std::uint8_t kStopTwo = 2;
inline constexpr std::uint8_t kStopOneAndHalf = 3;
inline constexpr std::uint8_t kControlNoFlow = 1;
inline constexpr std::uint8_t kControlDtrOn = 8;
inline constexpr std::uint8_t kControlDtrOff = 9;
inline constexpr std::uint8_t kControlRtsOn = 11;
inline constexpr std::uint8_t kControlRtsOff = 12;

// IAC verb option.
Bytes Negotiation(std::uint8_t verb, std::uint8_t option);

// IAC SB com-port code value... IAC SE, 0xFF in the value doubled.
Bytes ComPortCommand(std::uint8_t code, std::span<const std::uint8_t> value);
// A rate as the option carries it: four bytes, most significant first.
Bytes RateValue(std::uint32_t bitsPerSecond);
std::optional<std::uint32_t> ReadRate(std::span<const std::uint8_t> value);

// Data with every 0xFF doubled.
Bytes EscapeData(std::span<const std::uint8_t> data);

struct Event {
    enum class Kind { Negotiation, Subnegotiation };
    Kind kind = Kind::Negotiation;
    std::uint8_t verb = 0;    // kDo, kDont, kWill, kWont; kSb for a subnegotiation
    std::uint8_t option = 0;  // the option it is about
    Bytes payload;            // a subnegotiation's bytes after the option, 0xFF undoubled
};

// Splits what comes from the peer into data and telnet events. Bytes may
// arrive in any pieces: a command cut between two reads is finished by the
// next. Commands other than negotiation and subnegotiation (NOP, GA, ...)
// are dropped.
class Decoder {
public:
    // Appends the data to `data` and the events, in the order they came, to `events`.
    void Feed(std::span<const std::uint8_t> in, Bytes& data, std::vector<Event>& events);

private:
    enum class State { Data, Iac, Verb, SbOption, Sb, SbIac };
    // A subnegotiation longer than this is no com-port command: dropped.
    static constexpr std::size_t kMaxPayload = 64;

    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    Event sb_;
};

}  // namespace kv27::telnet
