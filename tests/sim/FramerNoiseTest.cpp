/*
 * Tests RtuFramer, which cuts a timed byte stream into frames. A frame ends when its function's
 * known length is reached, or else at kGap ms of silence; Feed and Idle append finished frames to
 * a caller's vector. Deadline reports when the open frame's silence will fall due. FrameGapMs
 * derives the gap from the rate. A seeded LineNoise stream is checked to contain no window that
 * passes CheckCRC.
 */
#include "LineNoise.h"
#include "Module1.h"
#include "RtuFramer.h"

#include <gtest/gtest.h>

using namespace kv27;
using namespace kv27::sim;

namespace {

// The one silence length used by every framer here. Case idle times are set against it.
constexpr std::int64_t kGap = 20;

struct Arrival {
    std::int64_t atMs;
    const char* bytes;  // hex text
};

TEST(Framer, CutsFramesByLengthAndSilence) {
    struct Case {
        const char* what;
        std::vector<Arrival> arrivals;
        std::int64_t idleAtMs;  // a final silence check
        std::vector<const char*> frames;
    };
    // Idle exactly kGap after the last byte flushes, but kGap - 1 does not. A short piece followed
    // by 100 ms of silence comes out on its own, so the next frame starts clean.
    const Case cases[] = {
        {"read in one piece", {{0, "01 03 00 28 00 01 04 02"}}, 1, {"01 03 00 28 00 01 04 02"}},
        {"read in pieces within the gap",
         {{0, "01 03 00"}, {5, "28 00 01"}, {10, "04 02"}},
         11,
         {"01 03 00 28 00 01 04 02"}},
        {"two requests back to back",
         {{0, "01 03 00 28 00 01 04 02 01 06 00 01 00 05 18 09"}},
         1,
         {"01 03 00 28 00 01 04 02", "01 06 00 01 00 05 18 09"}},
        {"write multiple by its byte count",
         {{0, "01 10 01 F4 00 04 08 00 0A FF F6 00 00 00 7F 31 CF"}},
         1,
         {"01 10 01 F4 00 04 08 00 0A FF F6 00 00 00 7F 31 CF"}},
        {"unknown function ends at silence", {{0, "01 04 00 28 00 01"}}, 5 + kGap, {"01 04 00 28 00 01"}},
        {"unknown function still open before the gap", {{0, "01 04 00 28 00 01"}}, kGap - 1, {}},
        {"torn frame dropped at silence, next in step",
         {{0, "01 03 00"}, {100, "01 03 00 28 00 01 04 02"}},
         101,
         {"01 03 00", "01 03 00 28 00 01 04 02"}},
        {"a lone byte", {{0, "01"}}, kGap, {"01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RtuFramer framer(kGap);
        std::vector<Bytes> frames;
        for (const auto& a : c.arrivals) framer.Feed(*GetByteArrForHexString(a.bytes), a.atMs, frames);
        framer.Idle(c.idleAtMs, frames);
        std::vector<std::string> got;
        for (const auto& f : frames) got.push_back(GetHEXString(f));
        EXPECT_EQ(got, std::vector<std::string>(c.frames.begin(), c.frames.end()));
    }
}

TEST(Framer, OverlongRunIsDroppedUntilSilence) {
    RtuFramer framer(kGap);
    std::vector<Bytes> frames;
    // 1200 bytes with an unknown function exceed kMaxFrame. They are held back until silence and
    // then thrown away rather than emitted, the deadline is cleared, and the next valid frame is
    // cut normally.
    const Bytes junk(600, 0x04);  // an unknown function that never ends
    framer.Feed(junk, 0, frames);
    framer.Feed(junk, 10, frames);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(framer.Deadline(), 10 + kGap);
    framer.Idle(10 + kGap, frames);
    EXPECT_TRUE(frames.empty()) << "bytes beyond any frame length are not a frame";
    EXPECT_FALSE(framer.Deadline().has_value());
    framer.Feed(*GetByteArrForHexString("01 03 00 28 00 01 04 02"), 100, frames);
    ASSERT_EQ(frames.size(), 1u);
}

TEST(Framer, GapFollowsTheRate) {
    // 3.5 × 11 = 38.5 bit times: 38.5/9600 s ≈ 4.01 ms gives 5, and 38.5/300 s ≈ 128.3 ms gives
    // 129. At 115200 and at rate 0 the result is the second argument, 20.
    EXPECT_EQ(FrameGapMs(9600, 0), 5);  // 3.5 characters of 11 bits, rounded up
    EXPECT_EQ(FrameGapMs(300, 0), 129);
    EXPECT_EQ(FrameGapMs(115200, 20), 20);
    EXPECT_EQ(FrameGapMs(0, 20), 20);
}

TEST(LineNoise, NeverFormsAFrame) {
    LineNoise noise(12345);
    // The fixed seed makes the stream the same on every run.
    const Bytes stream = noise.Take(3000);
    // Windows of every frame length ending at every byte: incremental CRCs per start.
    std::size_t distinct[256] = {};
    for (std::uint8_t b : stream) ++distinct[b];
    int used = 0;
    for (std::size_t n : distinct) used += n > 0;
    // More than 180 of the 256 byte values must appear.
    EXPECT_GT(used, 180) << "noise should look like noise";
    for (std::size_t start = 0; start < stream.size(); ++start) {
        const std::size_t end = std::min(stream.size(), start + RtuFramer::kMaxFrame);
        const std::span<const std::uint8_t> window(stream.data() + start, end - start);
        // Every start and every length from 3 up to kMaxFrame or the end of the stream is checked,
        // so no frame-sized window can pass CheckCRC.
        for (std::size_t len = 3; len <= window.size(); ++len) {
            ASSERT_FALSE(CheckCRC(window, len)) << "start " << start << " length " << len;
        }
    }
}

}  // namespace
