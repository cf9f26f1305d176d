// The virtual module on an arbitrary byte stream: the framer cuts it into
// frames by length and by silence, the module answers. The input is a series
// of chunks, each a header byte (low five bits: length - 1; high three bits:
// silence before it in tens of ms, 7 meaning a long pause) and its bytes, so
// the fuzzer controls timing as well as content. Every answer must be a frame
// with a correct CRC from the module's own address, never longer than Modbus
// allows, and only to a request with a correct CRC.

#include "Check.h"
#include "Module1.h"
#include "RtuFramer.h"
#include "VirtualModule.h"

#include <cstddef>
#include <cstdint>

using namespace kv27;
using namespace kv27::sim;

namespace {
constexpr std::int64_t kLongPauseMs = 1500;  // lets the power-up reset window run out
constexpr std::int64_t kGapFloorMs = 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int64_t now = 1000;
    VirtualModule module(ModuleConfig{}, [&now] { return now; });
    RtuFramer framer(FrameGapMs(module.BaudRate(), kGapFloorMs));
    std::vector<Bytes> frames;

    auto serve = [&] {
        for (const Bytes& frame : frames) {
            KV27_CHECK(frame.size() <= RtuFramer::kMaxFrame);
            const std::uint8_t address = module.Address();
            const auto reply = module.Handle(frame);
            if (!reply) continue;
            KV27_CHECK(CheckCRC(frame, frame.size()));
            KV27_CHECK(frame[0] == address || frame[0] == kBroadcastAddress);
            KV27_CHECK(reply->size() >= 5 && reply->size() <= RtuFramer::kMaxFrame);
            KV27_CHECK(CheckCRC(*reply, reply->size()));
            KV27_CHECK((*reply)[0] == address);
            // The function answered, or its exception. A function code that has the
            // exception bit already can only be refused as an illegal function.
            const std::uint8_t fn = frame[1];
            KV27_CHECK((*reply)[1] == fn || (*reply)[1] == (fn | kExceptionFlag));
            if (fn & kExceptionFlag) KV27_CHECK(reply->size() == 5 && (*reply)[2] == kExIllegalFunction);
            module.ReplySent();
            framer.SetGap(FrameGapMs(module.BaudRate(), kGapFloorMs));
            KV27_CHECK(module.Address() >= 1 && module.Address() <= VirtualModule::kMaxStationAddress);
            KV27_CHECK(module.BaudPosition() < kBaudRates.size());
        }
        frames.clear();
    };

    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t header = data[i++];
        const std::size_t len = std::min<std::size_t>((header & 0x1F) + 1, size - i);
        const int pause = header >> 5;
        now += pause == 7 ? kLongPauseMs : pause * 10;
        framer.Idle(now, frames);
        serve();
        framer.Feed({data + i, len}, now, frames);
        serve();
        i += len;
    }
    now += kLongPauseMs;
    framer.Idle(now, frames);
    serve();
    KV27_CHECK(!framer.Deadline().has_value());
    return 0;
}
