#pragma once

// The module's registers, the requests the console sends, the value
// encodings and where values stand in a reply. A request is built once, as
// bytes; RequestFrame appends the CRC, and frame text is made from the bytes
// only where somebody reads it.

#include "Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv27 {

// Modbus function codes the module answers.
inline constexpr std::uint8_t kFnReadHolding = 0x03;
inline constexpr std::uint8_t kFnWriteSingle = 0x06;
inline constexpr std::uint8_t kFnWriteMultiple = 0x10;
inline constexpr std::uint8_t kExceptionFlag = 0x80;

// Modbus exception codes.
inline constexpr std::uint8_t kExIllegalFunction = 0x01;
inline constexpr std::uint8_t kExIllegalAddress = 0x02;
inline constexpr std::uint8_t kExIllegalValue = 0x03;

inline constexpr std::uint8_t kBroadcastAddress = 0x00;
// Stations a module can have; 0 is the broadcast address.
inline constexpr std::uint8_t kFirstStation = 1;
inline constexpr std::uint8_t kLastStation = 247;
inline constexpr int kChannelCount = 4;

namespace reg {
inline constexpr std::uint16_t kStationAddress = 0x0001;
inline constexpr std::uint16_t kBaudRate = 0x0003;
inline constexpr std::uint16_t kStopBits = 0x0008;
inline constexpr std::uint16_t kParity = 0x0009;
inline constexpr std::uint16_t kId = 0x0021;
inline constexpr std::uint16_t kRestart = 0x0025;
inline constexpr std::uint16_t kTemperature1 = 0x0028;  // to 0x002B for channel 4
inline constexpr std::uint16_t kResetComm = 0x0109;
inline constexpr std::uint16_t kOffset1 = 0x01F4;  // to 0x01F7 for channel 4
}  // namespace reg

// Guard values the module requires before a restart or a reset of its
// communication parameters. They must match the module's firmware, so the
// console lets the settings store override them ([Module] RestartGuard, ResetGuard).
inline constexpr std::uint16_t kDefaultRestartGuard = 0x55AA;
inline constexpr std::uint16_t kDefaultResetGuard = 0xA55A;

// A temperature register holding this value marks a channel in error (0xF800).
inline constexpr std::int16_t kTemperatureErrorMark = -2048;

// The module's baud-rate list; a list position is the register value.
inline constexpr std::array<std::uint32_t, 12> kBaudRates = {300,   600,   1200,  2400,  4800,  9600,
                                                             19200, 38400, 43000, 56000, 57600, 115200};
inline constexpr std::array<std::string_view, 3> kStopBitsNames = {"1.0", "1.5", "2.0"};
inline constexpr std::array<std::string_view, 3> kParityNames = {"NONE", "ODD", "EVEN"};

// Positions the module returns to on a reset of its communication parameters.
inline constexpr std::uint8_t kBaud9600Position = 5;
inline constexpr std::uint8_t kStopBits1Position = 0;
inline constexpr std::uint8_t kStopBits1_5Position = 1;
inline constexpr std::uint8_t kStopBits2Position = 2;

// The module offers them, but no PC port here runs them: a module set to
// either could no longer be reached, so neither a profile nor kv27-ctl sets
// them (the window keeps the module's whole lists).
inline constexpr std::uint32_t kUnsupportedRate = 43000;
inline constexpr std::uint8_t kUnsupportedStopBits = kStopBits1_5Position;
inline constexpr std::uint8_t kParityNonePosition = 0;
inline constexpr std::uint8_t kDefaultStationAddress = 1;

// Position of a rate in kBaudRates, or nullopt when the module has no such rate.
std::optional<std::uint8_t> BaudRatePosition(std::uint32_t rate);

// Registers of channel 1..4; nullopt for any other channel.
std::optional<std::uint16_t> TemperatureRegister(int channel);
std::optional<std::uint16_t> OffsetRegister(int channel);

// ---- Requests ----
// Each request as the bytes before the CRC; RequestFrame appends the CRC.
// `aa` is the target station address byte (0 = every module on the line).
// The per-channel requests are empty for a channel outside 1..4, and
// RequestFrame leaves an empty request empty, so such a request can never
// reach the line.

Bytes ReadStationAddress(std::uint8_t aa);
Bytes WriteStationAddress(std::uint8_t aa, std::uint16_t address);
Bytes ReadBaudRate(std::uint8_t aa);
Bytes WriteBaudRate(std::uint8_t aa, std::uint8_t position);
Bytes ReadStopBits(std::uint8_t aa);
Bytes WriteStopBits(std::uint8_t aa, std::uint8_t position);
Bytes ReadParity(std::uint8_t aa);
Bytes WriteParity(std::uint8_t aa, std::uint8_t position);
Bytes ReadId(std::uint8_t aa);
Bytes Restart(std::uint8_t aa, std::uint16_t restartGuard);
Bytes ReadTemperature(std::uint8_t aa, int channel);
Bytes ReadAllTemperatures(std::uint8_t aa);
Bytes ResetComm(std::uint8_t aa, std::uint16_t resetGuard);
Bytes ReadOffset(std::uint8_t aa, int channel);
Bytes ReadAllOffsets(std::uint8_t aa);
Bytes WriteOffset(std::uint8_t aa, int channel, std::int16_t tenths);
Bytes WriteAllOffsets(std::uint8_t aa, const std::array<std::int16_t, kChannelCount>& tenths);

// Generic forms the requests above are made of.
Bytes ReadRegisters(std::uint8_t aa, std::uint16_t first, std::uint16_t count);
Bytes WriteRegister(std::uint8_t aa, std::uint16_t reg, std::uint16_t value);
Bytes WriteRegisters(std::uint8_t aa, std::uint16_t first, std::span<const std::uint16_t> values);

// The request with its CRC appended, as it goes on the wire.
Bytes RequestFrame(Bytes request);

// The auto-detect probe, always to the broadcast address: registers 0 to 4.
inline constexpr std::string_view kProbeText = "00 03 00 00 00 05";
inline Bytes Probe() { return ReadRegisters(kBroadcastAddress, 0, 5); }

// The same requests as frame text ("01 03 00 28 00 01"), for test vectors
// and logs; the console itself builds bytes and makes text only to show them.
std::string ReadStationAddressText(std::uint8_t aa);
std::string WriteStationAddressText(std::uint8_t aa, std::uint16_t address);
std::string ReadBaudRateText(std::uint8_t aa);
std::string WriteBaudRateText(std::uint8_t aa, std::uint8_t position);
std::string ReadStopBitsText(std::uint8_t aa);
std::string WriteStopBitsText(std::uint8_t aa, std::uint8_t position);
std::string ReadParityText(std::uint8_t aa);
std::string WriteParityText(std::uint8_t aa, std::uint8_t position);
std::string ReadIdText(std::uint8_t aa);
std::string RestartText(std::uint8_t aa, std::uint16_t restartGuard);
std::string ReadTemperatureText(std::uint8_t aa, int channel);
std::string ReadAllTemperaturesText(std::uint8_t aa);
std::string ResetCommText(std::uint8_t aa, std::uint16_t resetGuard);
std::string ReadOffsetText(std::uint8_t aa, int channel);
std::string ReadAllOffsetsText(std::uint8_t aa);
std::string WriteOffsetText(std::uint8_t aa, int channel, std::int16_t tenths);
std::string WriteAllOffsetsText(std::uint8_t aa, const std::array<std::int16_t, kChannelCount>& tenths);
std::string ReadRegistersText(std::uint8_t aa, std::uint16_t first, std::uint16_t count);
std::string WriteRegisterText(std::uint8_t aa, std::uint16_t reg, std::uint16_t value);
std::string WriteRegistersText(std::uint8_t aa, std::uint16_t first, std::span<const std::uint16_t> values);

// ---- Encodings ----

// Round to the nearest whole number, ties to even (2.5 -> 2, -0.5 -> 0).
double RoundHalfEven(double x);

// A decimal value in tenths as the register value: round(x * 10), ties to even,
// as a signed 16-bit number; nullopt when it is not finite or does not fit.
std::optional<std::int16_t> EncodeTenths(double x);

// Degrees with at most one decimal as the register's tenths, as profiles and
// kv27-ctl take an offset: a finer value is refused rather than rounded, for
// 1.25 is neither 1.2 nor 1.3 to whoever wrote it.
enum class TenthsProblem { None, OutOfRange, MoreThanOneDecimal };
TenthsProblem ExactTenths(double degrees, std::int16_t& tenths);

// A value in tenths as text: one decimal always ("25.0", "-0.5"), so that a
// column of readings lines up; `shortWhole` writes whole degrees without it
// ("-2", as a profile file keeps an offset).
std::string TenthsText(int tenths, bool shortWhole = false);

// A whole number for an unsigned 16-bit register (station address):
// rounded ties to even; nullopt outside 0..65535 or not finite.
std::optional<std::uint16_t> EncodeUnsigned16(double x);

// The register value of a signed 16-bit quantity as it goes on the wire.
constexpr std::uint16_t ToRegister(std::int16_t v) { return static_cast<std::uint16_t>(v); }

// high * 256 + low, taken as a signed 16-bit number (two's complement).
constexpr std::int16_t ByteToInteger(std::uint8_t high, std::uint8_t low) {
    const int v = high * 256 + low;
    return static_cast<std::int16_t>(high >= 0x80 ? v - 65536 : v);
}
constexpr std::uint16_t ToUnsigned16(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(high * 256 + low);
}
constexpr bool IsTemperatureError(std::int16_t v) { return v == kTemperatureErrorMark; }

// ---- Reply positions (from 0) ----

// One-register read reply: value at 3 (high) and 4 (low).
inline constexpr std::size_t kSingleValueHigh = 3;
inline constexpr std::size_t kSingleValueLow = 4;
// The echo of a write (06), e.g. the reset echo: value at 4 and 5.
inline constexpr std::size_t kEchoValueHigh = 4;
inline constexpr std::size_t kEchoValueLow = 5;
// Four-register read reply: channel n (1..4) at 2n+1 (high) and 2n+2 (low).
constexpr std::size_t ChannelValueHigh(int channel) { return static_cast<std::size_t>(2 * channel + 1); }

// The values at (highPos, highPos + 1), or nullopt when the reply is too short
// for them; replies are never trusted to be as long as the request implies.
std::optional<std::int16_t> SignedAt(std::span<const std::uint8_t> reply, std::size_t highPos);
std::optional<std::uint16_t> UnsignedAt(std::span<const std::uint8_t> reply, std::size_t highPos);

}  // namespace kv27
