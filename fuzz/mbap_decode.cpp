// The Modbus TCP framing on whatever a socket hands in: the stream is cut
// into ADUs by their own length, as the line over the network cuts it. Every
// ADU taken is exactly its header's length, parses, writes back to the same
// bytes, and turns into an RTU frame with a good CRC that turns back into the
// same ADU. A header that is no Modbus ends the cutting, as it ends the line.

#include "Check.h"
#include "Mbap.h"
#include "Module1.h"
#include "RegisterMap.h"

#include <cstddef>
#include <cstdint>

using namespace kv27;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> rest(data, size);
    while (!rest.empty()) {
        const std::optional<std::size_t> need = MbapAduSize(rest);
        if (!need) {
            KV27_CHECK(rest.size() >= kMbapHeaderSize);
            KV27_CHECK(!ParseMbap(rest.first(kMbapHeaderSize)));
            break;
        }
        if (*need == 0) {
            KV27_CHECK(rest.size() < kMbapHeaderSize);
            KV27_CHECK(!ParseMbap(rest));
            break;
        }
        KV27_CHECK(*need > kMbapHeaderSize && *need <= kMbapHeaderSize + kMaxPdu);
        if (rest.size() < *need) {
            KV27_CHECK(!ParseMbap(rest));  // a part of an ADU is none
            break;
        }
        const std::span<const std::uint8_t> bytes = rest.first(*need);
        if (rest.size() > *need) KV27_CHECK(!ParseMbap(rest.first(*need + 1)));  // nor one with more behind it
        const std::optional<MbapAdu> adu = ParseMbap(bytes);
        KV27_CHECK(adu.has_value());
        KV27_CHECK(!adu->pdu.empty() && adu->pdu.size() <= kMaxPdu);
        const Bytes again = MbapFrame(adu->transaction, adu->unit, adu->pdu);
        KV27_CHECK(again.size() == bytes.size() && std::equal(again.begin(), again.end(), bytes.begin()));

        const Bytes rtu = RtuFromMbap(*adu);
        KV27_CHECK(rtu.size() == adu->pdu.size() + 3);
        KV27_CHECK(CheckCRC(rtu, rtu.size()));
        const Bytes back = MbapFromRtu(rtu, adu->transaction);
        KV27_CHECK(back == again);
        KV27_CHECK(GatewayTargetSilent(rtu) ==
                   (adu->pdu.size() >= 2 && (adu->pdu[0] & kExceptionFlag) && adu->pdu[1] == kGatewayTargetNoResponse));
        rest = rest.subspan(*need);
    }
    // An RTU frame of any length: too short for a station, a function and a
    // CRC makes no request; otherwise the request carries all but the CRC.
    const Bytes request = MbapFromRtu({data, size}, 0x1234);
    if (size < 4) {
        KV27_CHECK(request.empty());
    } else {
        KV27_CHECK(request.size() == size - 2 + kMbapHeaderSize - 1);
        KV27_CHECK(request[6] == data[0]);
    }
    return 0;
}
