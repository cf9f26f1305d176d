// Any bytes with their CRC appended pass CheckCRC, any single changed byte
// fails it, CheckCRC never reads past what it is given, and the display text
// parses back to the same bytes.

#include "Check.h"
#include "Module1.h"

#include <cstddef>
#include <cstdint>

using namespace kv27;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);

    // Whatever the count claims, the check stays inside the bytes.
    for (std::size_t nums : {size, size + 1, size + 2, std::size_t{0}, std::size_t{2}}) {
        const bool ok = CheckCRC(in, nums);
        if (nums < 3 || nums > size) KV27_CHECK(!ok);
    }

    Bytes frame(in.begin(), in.end());
    AppendCRC(frame);
    // Below three bytes there is no frame to check, whatever the CRC says.
    KV27_CHECK(CheckCRC(frame, frame.size()) == (size >= 1));
    KV27_CHECK(Crc16(frame, frame.size()) == 0);  // the CRC over a frame with its CRC is zero

    // A single corrupted byte is always caught (CRC-16 catches every burst of 16 bits or less).
    if (!frame.empty()) {
        const std::size_t at = size > 0 ? data[0] % frame.size() : 0;
        const std::uint8_t flip = size > 1 ? static_cast<std::uint8_t>(data[1] | 1) : 0x01;
        frame[at] ^= flip;
        KV27_CHECK(!CheckCRC(frame, frame.size()));
        frame[at] ^= flip;
    }

    const std::string text = GetHEXString(frame);
    const auto parsed = GetByteArrForHexString(text);
    KV27_CHECK(parsed.has_value());
    KV27_CHECK(*parsed == frame);
    return 0;
}
