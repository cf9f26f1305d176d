/*
 * Handles frame text, the CRC and hex display. ParseHexText splits text on one delimiter and hands
 * each piece to PieceToByte, stopping at the first refused piece. BuildRequestFrame chains that
 * parse with AppendCRC. CheckCRC recomputes the CRC through GetCRC and compares it with the
 * frame's last two bytes. GetHEXString produces the space-separated form that ParseHexText reads
 * back.
 */
#include "Module1.h"

namespace kv27 {
namespace {

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// -1 for any other character, which PieceToByte reports as NotHex.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a whole piece as one byte. Leading zeros are allowed ("001"), but the
// value is checked digit by digit so that a long piece cannot wrap around.
HexTextResult PieceToByte(std::string_view piece, std::uint8_t& out) {
    if (piece.empty()) return HexTextResult::EmptyPiece;
    unsigned value = 0;
    bool tooBig = false;
    for (char c : piece) {
        const int d = HexDigit(c);
        if (d < 0) return HexTextResult::NotHex;
        value = value * 16 + static_cast<unsigned>(d);
        // Example "1FF": after "1F" the value is 31; the next digit makes 511, so tooBig is set
        // and the value capped at 0x100. The final digit is still checked for being hex.
        if (value > 0xFF) {
            tooBig = true;
            value = 0x100;  // keep it bounded; the rest of the piece is still checked for non-hex
        }
    }
    if (tooBig) return HexTextResult::AboveFF;
    out = static_cast<std::uint8_t>(value);
    return HexTextResult::Ok;
}

}  // namespace

HexTextResult ParseHexText(std::string_view text, char delimiter, Bytes& out, std::size_t* badPiece) {
    // Only the whole text is trimmed, not each piece. "01  03" therefore has an empty piece
    // (EmptyPiece), and "01,03," has an empty last piece.
    text = TrimSpaces(text);
    Bytes bytes;
    if (text.empty()) {
        out = std::move(bytes);
        return HexTextResult::Ok;
    }
    // `index` counts pieces from zero; for "01 G2 03" the result is NotHex with badPiece 1, and
    // `out` is untouched because bytes are gathered separately.
    std::size_t index = 0;
    while (true) {
        const std::size_t end = text.find(delimiter);
        const std::string_view piece = text.substr(0, end);
        std::uint8_t b = 0;
        const HexTextResult r = PieceToByte(piece, b);
        if (r != HexTextResult::Ok) {
            if (badPiece) *badPiece = index;
            return r;
        }
        bytes.push_back(b);
        ++index;
        // The last piece has no delimiter after it; that ends the loop.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    out = std::move(bytes);
    return HexTextResult::Ok;
}

std::optional<Bytes> GetByteArrForHexString(std::string_view inHexString, char delimiter) {
    Bytes bytes;
    if (ParseHexText(inHexString, delimiter, bytes) != HexTextResult::Ok) return std::nullopt;
    return bytes;
}

// Starts at 0xFFFF and shifts low bit first, XORing 0xA001 when a one drops out. `nums` is clamped
// to the data so a large count reads nothing beyond it.
std::uint16_t Crc16(std::span<const std::uint8_t> data, std::size_t nums) {
    if (nums > data.size()) nums = data.size();
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < nums; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

void GetCRC(std::span<const std::uint8_t> data, std::size_t nums, std::uint8_t& crcL, std::uint8_t& crcH) {
    const std::uint16_t crc = Crc16(data, nums);
    crcL = static_cast<std::uint8_t>(crc & 0xFF);
    crcH = static_cast<std::uint8_t>(crc >> 8);
}

bool CheckCRC(std::span<const std::uint8_t> data, std::size_t nums) {
    // Fewer than three bytes cannot hold any byte before a two-byte CRC.
    if (nums < 3 || nums > data.size()) return false;
    std::uint8_t crcL = 0;
    std::uint8_t crcH = 0;
    GetCRC(data, nums - 2, crcL, crcH);
    return crcL == data[nums - 2] && crcH == data[nums - 1];
}

std::string GetHEXString(std::span<const std::uint8_t> bData) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    if (bData.empty()) return text;
    // Two digits per byte plus a space between bytes: 3n - 1. The early return for no bytes keeps
    // this from wrapping.
    text.reserve(bData.size() * 3 - 1);
    for (std::size_t i = 0; i < bData.size(); ++i) {
        if (i != 0) text.push_back(' ');
        text.push_back(kDigits[bData[i] >> 4]);
        text.push_back(kDigits[bData[i] & 0x0F]);
    }
    return text;
}

void AppendCRC(Bytes& frame) {
    std::uint8_t crcL = 0;
    std::uint8_t crcH = 0;
    GetCRC(frame, frame.size(), crcL, crcH);
    frame.push_back(crcL);
    frame.push_back(crcH);
}

std::optional<Bytes> BuildRequestFrame(std::string_view frameText) {
    std::optional<Bytes> frame = GetByteArrForHexString(frameText, ' ');
    // Whitespace-only text parses Ok to no bytes; it is refused here so a bare CRC is never sent.
    if (!frame || frame->empty()) return std::nullopt;
    AppendCRC(*frame);
    return frame;
}

std::optional<std::uint16_t> ParseHex16(std::string_view text) {
    text = TrimSpaces(text);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    // At most four digits, so the value never exceeds 0xFFFF and the cast keeps every bit. "0x"
    // alone leaves nothing and is refused.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace kv27
