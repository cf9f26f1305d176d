#pragma once

// Frame text, the Modbus RTU CRC-16 and hexadecimal display.
//
// Frame text is bytes as hexadecimal pieces separated by one delimiter
// ("01 03 00 28 00 01"). Parsing refuses text the console never produces
// (an empty piece, a piece that is not hexadecimal, a piece above FF) rather
// than reading it as 0, so a typo can never put an unintended byte on the line.

#include "Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv27 {

enum class HexTextResult {
    Ok,
    EmptyPiece,  // two delimiters in a row
    NotHex,      // a piece with a character other than 0-9, A-F, a-f
    AboveFF,     // a piece whose value does not fit in one byte
};

// Parses frame text; leading and trailing spaces are ignored, and text of
// nothing but spaces is an empty array. `out` is written only on Ok;
// `badPiece` (when given) receives the zero-based position of the refused piece.
HexTextResult ParseHexText(std::string_view text, char delimiter, Bytes& out, std::size_t* badPiece = nullptr);

// One byte per piece, or nullopt when ParseHexText refuses the text.
std::optional<Bytes> GetByteArrForHexString(std::string_view inHexString, char delimiter = ' ');

// CRC-16 of the first `nums` bytes (all of them when `nums` is larger).
std::uint16_t Crc16(std::span<const std::uint8_t> data, std::size_t nums);
void GetCRC(std::span<const std::uint8_t> data, std::size_t nums, std::uint8_t& crcL, std::uint8_t& crcH);

// Whether the last two of the first `nums` bytes are the CRC (low byte first)
// of the bytes before them. False below three bytes and when `nums` exceeds the data.
bool CheckCRC(std::span<const std::uint8_t> data, std::size_t nums);

// Upper-case two-digit pieces joined by single spaces; empty for no bytes.
std::string GetHEXString(std::span<const std::uint8_t> bData);

// Appends the CRC, low byte first.
void AppendCRC(Bytes& frame);

// The request frame for frame text: its bytes with the CRC appended.
// nullopt for refused text and for text without any byte (nothing to send).
std::optional<Bytes> BuildRequestFrame(std::string_view frameText);

// Hexadecimal text of a 16-bit value such as a guard value from the settings
// store: "0x1234", "0X1234" or "1234", surrounding spaces ignored, 1 to 4 digits.
std::optional<std::uint16_t> ParseHex16(std::string_view text);

}  // namespace kv27
