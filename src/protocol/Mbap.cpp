/*
 * Converts between RTU frames and Modbus TCP ADUs. A reader calls MbapAduSize on buffered bytes to
 * learn how many to wait for, then ParseMbap splits one complete ADU. MbapFromRtu drops an
 * outgoing frame's CRC and moves its station into the unit field. RtuFromMbap rebuilds station,
 * PDU and CRC from a reply. All words in the header are big-endian.
 */
#include "Mbap.h"

#include "Module1.h"
#include "RegisterMap.h"

namespace kv27 {

namespace {

// Big-endian; the caller ensures `at + 1` is inside `data`.
std::uint16_t Word(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
}

// Only the low 16 bits of `value` are kept.
void PutWord(Bytes& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kExceptionReplySize = 5;  // station, function, code, CRC
constexpr std::size_t kLengthBefore = 6;        // header bytes the length field does not count

}  // namespace

bool GatewayTargetSilent(std::span<const std::uint8_t> rtu) {
    // A whole exception reply only: in a shorter frame the third byte is the
    // CRC's, not an exception code.
    return rtu.size() >= kExceptionReplySize && (rtu[1] & kExceptionFlag) != 0 && rtu[2] == kGatewayTargetNoResponse;
}

// The length field counts the unit byte plus the PDU. It must be at least 2 (unit and function
// code) and at most kMaxPdu + 1. Example: a header with length 6 means 6 + 6 = 12 bytes in all.
// The transaction identifier is not checked here.
std::optional<std::size_t> MbapAduSize(std::span<const std::uint8_t> data) {
    if (data.size() < kMbapHeaderSize) return std::size_t{0};
    const std::uint16_t protocol = Word(data, 2);
    const std::size_t length = Word(data, 4);  // unit identifier and PDU
    if (protocol != 0 || length < 2 || length > kMaxPdu + 1) return std::nullopt;
    return kLengthBefore + length;
}

std::optional<MbapAdu> ParseMbap(std::span<const std::uint8_t> adu) {
    const auto size = MbapAduSize(adu);
    // A size of 0 means the header is still incomplete; a mismatch rejects both short and
    // over-long spans.
    if (!size || *size == 0 || *size != adu.size()) return std::nullopt;
    MbapAdu out;
    out.transaction = Word(adu, 0);
    out.unit = adu[6];
    out.pdu.assign(adu.begin() + kMbapHeaderSize, adu.end());
    return out;
}

Bytes MbapFrame(std::uint16_t transaction, std::uint8_t unit, std::span<const std::uint8_t> pdu) {
    Bytes out;
    out.reserve(kMbapHeaderSize + pdu.size());
    PutWord(out, transaction);
    PutWord(out, 0);
    PutWord(out, pdu.size() + 1);
    out.push_back(unit);
    out.insert(out.end(), pdu.begin(), pdu.end());
    return out;
}

Bytes MbapFromRtu(std::span<const std::uint8_t> rtu, std::uint16_t transaction) {
    // Station, function code and two CRC bytes are the least a frame can be. Example: an 8-byte
    // read request gives a 5-byte PDU and a 12-byte ADU.
    if (rtu.size() < 2 + kCrcSize) return {};
    return MbapFrame(transaction, rtu[0], rtu.subspan(1, rtu.size() - 1 - kCrcSize));
}

Bytes RtuFromMbap(const MbapAdu& adu) {
    Bytes out;
    out.reserve(1 + adu.pdu.size() + kCrcSize);
    out.push_back(adu.unit);
    out.insert(out.end(), adu.pdu.begin(), adu.pdu.end());
    // The CRC is computed over unit and PDU, so the reply checks see exactly what a cable would
    // carry.
    AppendCRC(out);
    return out;
}

}  // namespace kv27
