/*
 * Builds the module's Modbus requests and converts values to and from register form. A request
 * starts as bytes beginning with `aa` (ReadRegisters, WriteRegister, WriteRegisters and the named
 * wrappers over them), gets its CRC from RequestFrame, and has a *Text form for display without
 * CRC. A builder for an invalid channel yields empty bytes, which pass through RequestFrame and
 * GetHEXString unchanged. EncodeTenths, ExactTenths and TenthsText handle degrees in tenths;
 * SignedAt and UnsignedAt read 16-bit values from replies after checking their bounds.
 */
#include "RegisterMap.h"

#include "Module1.h"

#include <cmath>

namespace kv27 {
namespace {

// High byte first, as Modbus puts every 16-bit field on the wire.
std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Channels count from 1 to kChannelCount.
bool ValidChannel(int channel) { return channel >= 1 && channel <= kChannelCount; }

}  // namespace

// The index into kBaudRates is what the rate register holds. A rate that is not listed has no
// position.
std::optional<std::uint8_t> BaudRatePosition(std::uint32_t rate) {
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        if (kBaudRates[i] == rate) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

// Channel n maps to the register n - 1 after the first; an invalid channel gives nullopt.
std::optional<std::uint16_t> TemperatureRegister(int channel) {
    if (!ValidChannel(channel)) return std::nullopt;
    return static_cast<std::uint16_t>(reg::kTemperature1 + channel - 1);
}

std::optional<std::uint16_t> OffsetRegister(int channel) {
    if (!ValidChannel(channel)) return std::nullopt;
    return static_cast<std::uint16_t>(reg::kOffset1 + channel - 1);
}

// Six bytes: `aa`, function code, then first register and count, each big-endian.
Bytes ReadRegisters(std::uint8_t aa, std::uint16_t first, std::uint16_t count) {
    return {aa, kFnReadHolding, Hi(first), Lo(first), Hi(count), Lo(count)};
}

Bytes WriteRegister(std::uint8_t aa, std::uint16_t r, std::uint16_t value) {
    return {aa, kFnWriteSingle, Hi(r), Lo(r), Hi(value), Lo(value)};
}

// The byte count after the register count is two per value. Example: four offsets give count 4,
// byte count 8 and a 15-byte request.
Bytes WriteRegisters(std::uint8_t aa, std::uint16_t first, std::span<const std::uint16_t> values) {
    const auto count = static_cast<std::uint16_t>(values.size());
    Bytes b{
        aa, kFnWriteMultiple, Hi(first), Lo(first), Hi(count), Lo(count), static_cast<std::uint8_t>(values.size() * 2)};
    for (std::uint16_t v : values) {
        b.push_back(Hi(v));
        b.push_back(Lo(v));
    }
    return b;
}

Bytes ReadStationAddress(std::uint8_t aa) { return ReadRegisters(aa, reg::kStationAddress, 1); }
Bytes WriteStationAddress(std::uint8_t aa, std::uint16_t address) {
    return WriteRegister(aa, reg::kStationAddress, address);
}
Bytes ReadBaudRate(std::uint8_t aa) { return ReadRegisters(aa, reg::kBaudRate, 1); }
// The register takes a list position (see BaudRatePosition), not bit/s.
Bytes WriteBaudRate(std::uint8_t aa, std::uint8_t position) { return WriteRegister(aa, reg::kBaudRate, position); }
Bytes ReadStopBits(std::uint8_t aa) { return ReadRegisters(aa, reg::kStopBits, 1); }
Bytes WriteStopBits(std::uint8_t aa, std::uint8_t position) { return WriteRegister(aa, reg::kStopBits, position); }
Bytes ReadParity(std::uint8_t aa) { return ReadRegisters(aa, reg::kParity, 1); }
Bytes WriteParity(std::uint8_t aa, std::uint8_t position) { return WriteRegister(aa, reg::kParity, position); }
Bytes ReadId(std::uint8_t aa) { return ReadRegisters(aa, reg::kId, 1); }
// The guard value is what gets written to the restart register.
Bytes Restart(std::uint8_t aa, std::uint16_t restartGuard) { return WriteRegister(aa, reg::kRestart, restartGuard); }
Bytes ReadTemperature(std::uint8_t aa, int channel) {
    const auto r = TemperatureRegister(channel);
    // An invalid channel gives empty bytes rather than a request to some other register.
    return r ? ReadRegisters(aa, *r, 1) : Bytes();
}
Bytes ReadAllTemperatures(std::uint8_t aa) { return ReadRegisters(aa, reg::kTemperature1, kChannelCount); }
Bytes ResetComm(std::uint8_t aa, std::uint16_t resetGuard) { return WriteRegister(aa, reg::kResetComm, resetGuard); }
Bytes ReadOffset(std::uint8_t aa, int channel) {
    const auto r = OffsetRegister(channel);
    return r ? ReadRegisters(aa, *r, 1) : Bytes();
}
Bytes ReadAllOffsets(std::uint8_t aa) { return ReadRegisters(aa, reg::kOffset1, kChannelCount); }
Bytes WriteOffset(std::uint8_t aa, int channel, std::int16_t tenths) {
    const auto r = OffsetRegister(channel);
    return r ? WriteRegister(aa, *r, ToRegister(tenths)) : Bytes();
}
// All channels are written in one request starting at kOffset1, each tenth converted by ToRegister
// as in WriteOffset.
Bytes WriteAllOffsets(std::uint8_t aa, const std::array<std::int16_t, 4>& tenths) {
    std::array<std::uint16_t, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = ToRegister(tenths[i]);
    return WriteRegisters(aa, reg::kOffset1, values);
}

Bytes RequestFrame(Bytes request) {
    // An empty request stays empty, so an invalid channel never becomes a frame of nothing but a
    // CRC.
    if (!request.empty()) AppendCRC(request);
    return request;
}

// Frame text of the same requests.
std::string ReadRegistersText(std::uint8_t aa, std::uint16_t first, std::uint16_t count) {
    // The text forms hold no CRC; they are the space-separated pieces that BuildRequestFrame
    // parses before appending one.
    return GetHEXString(ReadRegisters(aa, first, count));
}
std::string WriteRegisterText(std::uint8_t aa, std::uint16_t r, std::uint16_t value) {
    return GetHEXString(WriteRegister(aa, r, value));
}
std::string WriteRegistersText(std::uint8_t aa, std::uint16_t first, std::span<const std::uint16_t> values) {
    return GetHEXString(WriteRegisters(aa, first, values));
}
std::string ReadStationAddressText(std::uint8_t aa) { return GetHEXString(ReadStationAddress(aa)); }
std::string WriteStationAddressText(std::uint8_t aa, std::uint16_t address) {
    return GetHEXString(WriteStationAddress(aa, address));
}
std::string ReadBaudRateText(std::uint8_t aa) { return GetHEXString(ReadBaudRate(aa)); }
std::string WriteBaudRateText(std::uint8_t aa, std::uint8_t position) {
    return GetHEXString(WriteBaudRate(aa, position));
}
std::string ReadStopBitsText(std::uint8_t aa) { return GetHEXString(ReadStopBits(aa)); }
std::string WriteStopBitsText(std::uint8_t aa, std::uint8_t position) {
    return GetHEXString(WriteStopBits(aa, position));
}
std::string ReadParityText(std::uint8_t aa) { return GetHEXString(ReadParity(aa)); }
std::string WriteParityText(std::uint8_t aa, std::uint8_t position) { return GetHEXString(WriteParity(aa, position)); }
std::string ReadIdText(std::uint8_t aa) { return GetHEXString(ReadId(aa)); }
std::string RestartText(std::uint8_t aa, std::uint16_t restartGuard) { return GetHEXString(Restart(aa, restartGuard)); }
std::string ReadTemperatureText(std::uint8_t aa, int channel) { return GetHEXString(ReadTemperature(aa, channel)); }
std::string ReadAllTemperaturesText(std::uint8_t aa) { return GetHEXString(ReadAllTemperatures(aa)); }
std::string ResetCommText(std::uint8_t aa, std::uint16_t resetGuard) { return GetHEXString(ResetComm(aa, resetGuard)); }
std::string ReadOffsetText(std::uint8_t aa, int channel) { return GetHEXString(ReadOffset(aa, channel)); }
std::string ReadAllOffsetsText(std::uint8_t aa) { return GetHEXString(ReadAllOffsets(aa)); }
std::string WriteOffsetText(std::uint8_t aa, int channel, std::int16_t tenths) {
    return GetHEXString(WriteOffset(aa, channel, tenths));
}
std::string WriteAllOffsetsText(std::uint8_t aa, const std::array<std::int16_t, 4>& tenths) {
    return GetHEXString(WriteAllOffsets(aa, tenths));
}

double RoundHalfEven(double x) {
    if (!std::isfinite(x)) return x;
    const double floor = std::floor(x);
    const double diff = x - floor;
    if (diff < 0.5) return floor;
    if (diff > 0.5) return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::optional<std::int16_t> EncodeTenths(double x) {
    // Multiplied in double first, as the console always has: 0.15 * 10 lands
    // on 1.5 and rounds to 2, -0.05 * 10 on -0.5 and rounds to 0.
    const double v = RoundHalfEven(x * 10.0);
    // The range is checked after rounding: 3276.75 degrees gives 32767.5, which rounds to 32768
    // and is refused.
    if (!std::isfinite(v) || v < -32768.0 || v > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(v);
}

TenthsProblem ExactTenths(double degrees, std::int16_t& tenths) {
    // Tenths this close to a whole number are one: a decimal such as 0.3 is
    // not exact in binary.
    constexpr double kTolerance = 1e-6;
    // The range check comes first. Example: 0.3 gives 3.0000000000000004, within tolerance, so 3
    // is stored. 0.25 gives 2.5, which rounds to 2, off by 0.5, so it is MoreThanOneDecimal.
    // `tenths` is written only on None.
    const auto encoded = EncodeTenths(degrees);
    if (!encoded) return TenthsProblem::OutOfRange;
    if (std::abs(degrees * 10.0 - *encoded) > kTolerance) return TenthsProblem::MoreThanOneDecimal;
    tenths = *encoded;
    return TenthsProblem::None;
}

std::string TenthsText(int tenths, bool shortWhole) {
    // The sign is added on its own because, for example, -5 / 10 is 0 and would lose it: -5 gives
    // "-0.5". The magnitude is taken in long long so the most negative int does not overflow. With
    // shortWhole, 250 gives "25"; without it, "25.0".
    const long long magnitude = std::llabs(static_cast<long long>(tenths));
    // Appended piece by piece: g++ 12 at -O3 takes operator+ on a literal
    // for an overlapping copy (-Wrestrict) and would fail a warning-free build.
    std::string text;
    if (tenths < 0) text += '-';
    text += std::to_string(magnitude / 10);
    if (shortWhole && magnitude % 10 == 0) return text;
    return text + '.' + std::to_string(magnitude % 10);
}

std::optional<std::uint16_t> EncodeUnsigned16(double x) {
    const double v = RoundHalfEven(x);
    // Rounded half-even like EncodeTenths, then kept within 0 to 65535.
    if (!std::isfinite(v) || v < 0.0 || v > 65535.0) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

std::optional<std::int16_t> SignedAt(std::span<const std::uint8_t> reply, std::size_t highPos) {
    // `size < 2` is tested first so `size - 2` cannot wrap. Example: a 7-byte reply allows highPos
    // up to 5; the value is read from that byte and the one after it.
    if (reply.size() < 2 || highPos > reply.size() - 2) return std::nullopt;
    return ByteToInteger(reply[highPos], reply[highPos + 1]);
}

std::optional<std::uint16_t> UnsignedAt(std::span<const std::uint8_t> reply, std::size_t highPos) {
    // The same bounds rule as SignedAt, read unsigned.
    if (reply.size() < 2 || highPos > reply.size() - 2) return std::nullopt;
    return ToUnsigned16(reply[highPos], reply[highPos + 1]);
}

}  // namespace kv27
