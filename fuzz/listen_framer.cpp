// The bus listener's framer on an arbitrary line. The first input byte picks
// the line's format; the rest is a series of chunks, each a header byte (low
// five bits: length - 1; high three bits: silence before it in steps of
// 20 ms, 7 meaning a long pause) and its bytes, so the fuzzer controls timing
// as well as content. Whatever comes, every byte heard goes out once, in line
// order; no frame grows past a frame's length; a reply said to answer a
// request carries it; and nothing stays held once listening ends.

#include "Check.h"
#include "Module1.h"
#include "RegisterMap.h"
#include "listen/Framer.h"

#include <array>
#include <cstddef>
#include <cstdint>

using namespace listen;

namespace {

constexpr std::array<serial::LineFormat, 4> kFormats = {{{0, 10}, {9600, 10}, {9600, 11}, {115200, 10}}};
constexpr std::int64_t kStepUs = 20'000;
constexpr std::int64_t kLongPauseUs = 1'500'000;  // past every wait of the framer

void CheckFrame(const Frame& f, Bytes& heard) {
    KV27_CHECK(!f.bytes.empty());
    // Noise goes out in pieces; a piece may be one byte past the longest frame.
    KV27_CHECK(f.bytes.size() <= Framer::kMaxFrame + 1);
    KV27_CHECK(f.firstUs <= f.lastUs);
    heard.insert(heard.end(), f.bytes.begin(), f.bytes.end());
    if (f.status == Status::Good || f.status == Status::Exception || f.status == Status::Unanswered)
        KV27_CHECK(kv27::CheckCRC(f.bytes, f.bytes.size()));
    if (f.status == Status::Unanswered) KV27_CHECK(f.direction == Direction::Request);
    if (f.status == Status::Exception) KV27_CHECK(f.bytes.size() == 5 && (f.bytes[1] & kv27::kExceptionFlag));
    if (f.direction == Direction::Reply && f.status == Status::Good) KV27_CHECK(!f.request.empty());
    if (!f.request.empty()) {
        KV27_CHECK(f.direction == Direction::Reply && f.turnaroundUs && *f.turnaroundUs >= 0);
        KV27_CHECK(kv27::CheckCRC(f.request, f.request.size()));
        KV27_CHECK(f.status == Status::Good || f.status == Status::Exception);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Framer framer(kFormats[data[0] % kFormats.size()]);
    std::vector<Frame> out;
    Bytes fed, heard;
    std::int64_t now = 1'000'000;

    std::size_t i = 1;
    while (i < size) {
        const std::uint8_t header = data[i++];
        const std::size_t len = std::min<std::size_t>((header & 0x1F) + 1, size - i);
        const int pause = header >> 5;
        now += pause == 7 ? kLongPauseUs : pause * kStepUs;
        if (const auto due = framer.Deadline(); due && *due <= now) {
            framer.Idle(*due, out);
            KV27_CHECK(!framer.Deadline() || *framer.Deadline() > *due);  // a deadline met is not met again
        }
        framer.Idle(now, out);
        framer.Feed({data + i, len}, now, out);
        fed.insert(fed.end(), data + i, data + i + len);
        i += len;
    }
    framer.Flush(out);
    KV27_CHECK(!framer.Deadline().has_value());
    for (const Frame& f : out) CheckFrame(f, heard);
    KV27_CHECK(heard == fed);
    return 0;
}
