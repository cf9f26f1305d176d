#pragma once

// What an accepted reply puts into the window, decided from its bytes and the
// kind of reply expected (CmdType) alone: no widgets here, so the decoding can
// be tested and fuzzed on its own.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace console {

namespace cmd {
inline constexpr int kDetecting = -1;
inline constexpr int kNone = 0;
inline constexpr int kTemperature1 = 2;  // to 5 for channel 4
inline constexpr int kAllTemperatures = 6;
inline constexpr int kResetComm = 7;
inline constexpr int kId = 8;
inline constexpr int kStationAddress = 9;
inline constexpr int kBaudRate = 10;
inline constexpr int kOffset1 = 31;  // to 34 for channel 4
inline constexpr int kAllOffsets = 35;
inline constexpr int kStopBits = 50;
inline constexpr int kParity = 51;
}  // namespace cmd

struct FieldWrite {
    enum class Kind { Text, Select, Message };
    Kind kind;
    std::string field;  // control name; empty for a message
    std::string text;   // UTF-8 text, or the message
    int position = -1;  // list position to select
    bool operator==(const FieldWrite&) const = default;
};

// The writes for a reply whose CRC already passed. A Modbus exception reply,
// or one too short for every position its kind reads, gives no writes.
std::vector<FieldWrite> DecodeReply(std::span<const std::uint8_t> reply, int cmdType, std::uint16_t resetGuard);

// v / 10 in single precision, shortest form: 253 -> "25.3", 250 -> "25".
std::string TenthsText(std::int16_t v);
// As TenthsText, but the error mark reads "错误".
std::string TemperatureText(std::int16_t v);

}  // namespace console
