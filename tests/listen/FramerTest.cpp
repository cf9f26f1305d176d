// The framer on byte streams as adapters deliver them: whole frames, single
// bytes, 32-byte chunks, several frames at once, noise, and what pairs a
// request with its reply.

#include "FrameVectors.h"
#include "listen/Framer.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using listen::Direction;
using listen::Frame;
using listen::Framer;
using listen::Status;

// 9600 bit/s with 10 bits on the wire per character, the one line format every framer in these
// tests runs at.
constexpr serial::LineFormat k9600{9600, 10};
// Listen spaces chunks 16 ms apart, so the expected results below require that a 16 ms pause
// neither tears a frame nor outlasts the wait for an answer.
constexpr std::int64_t kChunkGapUs = 16'000;
// Listen calls Idle this long after the last chunk, so any pending wait has run out: a last
// request comes out as unanswered, and nothing is left pending for the Deadline check.
constexpr std::int64_t kFarLaterUs = 10'000'000;

// The shared vectors by what they are.
const std::string& Vector(const std::string& what) {
    // Built once, on the first call. If two vectors share a description, the later one wins.
    static const std::map<std::string, std::string> byWhat = [] {
        std::map<std::string, std::string> m;
        for (const FrameVector& v : LoadFrameVectors()) m[v.what] = v.frame;
        return m;
    }();
    const auto it = byWhat.find(what);
    // An unknown description fails the test but does not stop it; the static empty string gives
    // the caller a reference that stays valid.
    if (it == byWhat.end()) ADD_FAILURE() << "no vector: " << what;
    static const std::string none;
    return it == byWhat.end() ? none : it->second;
}

// Text that does not parse as hex fails the test and yields no bytes, so the comparisons that
// follow fail visibly rather than crash.
Bytes Hex(const std::string& text) {
    const auto bytes = kv27::GetByteArrForHexString(text);
    EXPECT_TRUE(bytes) << text;
    return bytes.value_or(Bytes{});
}

// Returns the text in GetHEXString's own format, so it compares equal to the hex of a framed
// frame.
std::string WithCrc(const std::string& text) {
    Bytes b = Hex(text);
    kv27::AppendCRC(b);
    return kv27::GetHEXString(b);
}

// A read of 40 registers: its 85-byte reply is longer than the 64 bytes some
// listeners take for the longest frame.
std::string LongRequest() { return WithCrc("01 03 00 00 00 28"); }
// The byte count 0x50 is 80 data bytes (40 registers), so the reply is 3 + 80 + 2 CRC = 85 bytes.
std::string LongReply() {
    std::string text = "01 03 50";
    // Register i holds high byte 00 and low byte i, for i from 0 to 39.
    for (int i = 0; i < 40; ++i) text += " 00 " + kv27::GetHEXString(Bytes{static_cast<std::uint8_t>(i)});
    return WithCrc(text);
}

std::string ReadTemps() { return Vector("read all temperatures"); }
std::string TempsReply() { return Vector("reply all temperatures 25,-20,error,12.3"); }
std::string ReadAddress() { return Vector("read station address"); }
std::string AddressReply() { return WithCrc("01 03 02 00 07"); }

// The stream cut into pieces of `size` bytes.
std::vector<std::string> Chunks(const std::string& text, std::size_t size) {
    // For example, 13 bytes at size 5 become pieces of 5, 5 and 3; the last piece takes what
    // remains.
    const Bytes all = Hex(text);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < all.size(); i += size)
        out.push_back(kv27::GetHEXString(std::span(all).subspan(i, std::min(size, all.size() - i))));
    return out;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    // A space goes between parts only, never in front of the first one.
    for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
    return s;
}

struct Expected {
    std::string frame;
    Direction direction;
    Status status;
};

struct StreamCase {
    std::string name;
    std::vector<std::string> chunks;  // each arrives kChunkGapUs after the one before
    std::vector<Expected> frames;
};

// The clock starts at 0, so the first chunk arrives at 16000 µs and each later one 16000 µs after
// the one before.
std::vector<Frame> Listen(const std::vector<std::string>& chunks, Framer& framer) {
    std::vector<Frame> out;
    std::int64_t now = 0;
    for (const std::string& c : chunks) {
        now += kChunkGapUs;
        const Bytes b = Hex(c);
        framer.Feed(b, now, out);
    }
    framer.Idle(now + kFarLaterUs, out);
    return out;
}

// Statuses are compared as words so that a failure message shows which one came out.
std::string Name(Status s) {
    switch (s) {
        case Status::Good: return "good";
        case Status::BadCrc: return "bad CRC";
        case Status::Unanswered: return "unanswered";
        case Status::Exception: return "exception";
        case Status::Unknown: return "unknown";
    }
    return "?";
}

std::vector<StreamCase> StreamCases() {
    const std::string req = ReadTemps(), rep = TempsReply();
    const std::string pair = req + " " + rep;
    // The expectations encode the pairing rules. A request is good only once its station's reply
    // is heard. A bad-CRC reply or another station's reply leaves the request unanswered. A reply
    // with no request pending is unknown. A write to address 0 waits for nothing, while the probe
    // to that address takes station 03's reply. Function 04 is not recognised, so silence ends it.
    // Noise comes out as its own bad-CRC frame without breaking a pending pair.
    std::vector<StreamCase> cases = {
        {"clean frames back to back",
         {req, rep, ReadAddress(), AddressReply()},
         {{req, Direction::Request, Status::Good},
          {rep, Direction::Reply, Status::Good},
          {ReadAddress(), Direction::Request, Status::Good},
          {AddressReply(), Direction::Reply, Status::Good}}},
        {"one frame pair in 1-byte chunks",
         Chunks(pair, 1),
         {{req, Direction::Request, Status::Good}, {rep, Direction::Reply, Status::Good}}},
        {"request and a reply longer than 64 bytes in 32-byte chunks",
         Chunks(LongRequest() + " " + LongReply(), 32),
         {{LongRequest(), Direction::Request, Status::Good}, {LongReply(), Direction::Reply, Status::Good}}},
        {"two frames in one chunk",
         {pair},
         {{req, Direction::Request, Status::Good}, {rep, Direction::Reply, Status::Good}}},
        {"pieces that straddle frames",
         Chunks(pair + " " + ReadAddress() + " " + AddressReply(), 5),
         {{req, Direction::Request, Status::Good},
          {rep, Direction::Reply, Status::Good},
          {ReadAddress(), Direction::Request, Status::Good},
          {AddressReply(), Direction::Reply, Status::Good}}},
        {"garbage before a frame",
         {"FF 12 00 " + pair},
         {{"FF 12 00", Direction::Unknown, Status::BadCrc},
          {req, Direction::Request, Status::Good},
          {rep, Direction::Reply, Status::Good}}},
        {"garbage that looks like the start of a long frame",
         {"05 03 F0 " + pair},
         {{"05 03 F0", Direction::Unknown, Status::BadCrc},
          {req, Direction::Request, Status::Good},
          {rep, Direction::Reply, Status::Good}}},
        {"a reply with a bad CRC",
         {req, "01 03 08 00 FA FF 38 F8 00 00 7B 0B 52", ReadAddress(), AddressReply()},
         {{req, Direction::Request, Status::Unanswered},
          {"01 03 08 00 FA FF 38 F8 00 00 7B 0B 52", Direction::Unknown, Status::BadCrc},
          {ReadAddress(), Direction::Request, Status::Good},
          {AddressReply(), Direction::Reply, Status::Good}}},
        {"an exception",
         {Vector("read ID"), Vector("exception reply illegal data address")},
         {{Vector("read ID"), Direction::Request, Status::Good},
          {Vector("exception reply illegal data address"), Direction::Reply, Status::Exception}}},
        {"a request never answered",
         {ReadAddress(), req, rep},
         {{ReadAddress(), Direction::Request, Status::Unanswered},
          {req, Direction::Request, Status::Good},
          {rep, Direction::Reply, Status::Good}}},
        {"the last request, never answered", {req}, {{req, Direction::Request, Status::Unanswered}}},
        {"a write of one register answered by its echo",
         {Vector("write offset channel 2 = -12.8") + " " + Vector("write offset channel 2 = -12.8")},
         {{Vector("write offset channel 2 = -12.8"), Direction::Request, Status::Good},
          {Vector("write offset channel 2 = -12.8"), Direction::Reply, Status::Good}}},
        {"a write of several registers and its reply",
         Chunks(Vector("write all offsets 1.0,-1.0,0,12.7") + " " + WithCrc("01 10 01 F4 00 04"), 3),
         {{Vector("write all offsets 1.0,-1.0,0,12.7"), Direction::Request, Status::Good},
          {WithCrc("01 10 01 F4 00 04"), Direction::Reply, Status::Good}}},
        {"a broadcast write waits for no reply",
         {WithCrc("00 06 00 01 00 05"), req, rep},
         {{WithCrc("00 06 00 01 00 05"), Direction::Request, Status::Good},
          {req, Direction::Request, Status::Good},
          {rep, Direction::Reply, Status::Good}}},
        {"the probe to the broadcast address, answered by a station",
         {Vector("auto-detect probe"), WithCrc("03 03 0A 00 03 00 00 00 05 00 00 00 00")},
         {{Vector("auto-detect probe"), Direction::Request, Status::Good},
          {WithCrc("03 03 0A 00 03 00 00 00 05 00 00 00 00"), Direction::Reply, Status::Good}}},
        {"a reply to a request not heard",
         {rep, req, rep},
         {{rep, Direction::Reply, Status::Unknown},
          {req, Direction::Request, Status::Good},
          {rep, Direction::Reply, Status::Good}}},
        {"another station's reply does not answer",
         {req, WithCrc("02 03 08 00 FA FF 38 F8 00 00 7B")},
         {{req, Direction::Request, Status::Unanswered},
          {WithCrc("02 03 08 00 FA FF 38 F8 00 00 7B"), Direction::Reply, Status::Unknown}}},
        {"a function without a known length, ended by silence",
         {WithCrc("01 04 00 00 00 01")},
         {{WithCrc("01 04 00 00 00 01"), Direction::Unknown, Status::Unknown}}},
        {"noise between a request and its reply",
         {req, "FF FF", rep},
         {{req, Direction::Request, Status::Good},
          {"FF FF", Direction::Unknown, Status::BadCrc},
          {rep, Direction::Reply, Status::Good}}},
    };
    return cases;
}

TEST(ListenFramer, StreamsAsAdaptersDeliverThem) {
    for (const StreamCase& c : StreamCases()) {
        SCOPED_TRACE(c.name);
        Framer framer(k9600);
        const std::vector<Frame> got = Listen(c.chunks, framer);
        // When the count is wrong, each frame that came out is printed in brackets, to show where
        // the stream was cut.
        ASSERT_EQ(got.size(), c.frames.size()) << Join([&] {
            std::vector<std::string> s;
            for (const Frame& f : got) s.push_back("[" + kv27::GetHEXString(f.bytes) + "]");
            return s;
        }());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(kv27::GetHEXString(got[i].bytes), c.frames[i].frame);
            EXPECT_EQ(got[i].direction, c.frames[i].direction);
            EXPECT_EQ(Name(got[i].status), Name(c.frames[i].status));
        }
        // After the far-later Idle, no frame may still be waiting for a deadline.
        EXPECT_FALSE(framer.Deadline());
    }
}

// Every request of the shared vectors is framed whole when it comes alone.
TEST(ListenFramer, EveryVectorRequestIsOneFrame) {
    for (const FrameVector& v : LoadFrameVectors()) {
        // rfind with position 0 tests for a prefix, so this skips every vector whose description
        // starts with "reply" or "exception".
        if (v.what.rfind("reply", 0) == 0 || v.what.rfind("exception", 0) == 0) continue;
        SCOPED_TRACE(v.what);
        Framer framer(k9600);
        std::vector<Frame> out;
        framer.Feed(Hex(v.frame), 0, out);
        // A request alone is held for its reply; Flush forces it out.
        framer.Flush(out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(kv27::GetHEXString(out[0].bytes), v.frame);
        EXPECT_EQ(out[0].direction, Direction::Request);
    }
}

// A frame torn by a long silence: silence alone ends what never completes.
TEST(ListenFramer, SilenceEndsATornFrame) {
    Framer framer(k9600);
    std::vector<Frame> out;
    const Bytes req = Hex(ReadTemps());
    // Five bytes cannot complete the request, so the framer holds them.
    framer.Feed(std::span(req).first(5), 0, out);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(framer.Deadline());
    // Fed at time 0, the give-up deadline falls exactly at kGiveUpUs.
    EXPECT_EQ(*framer.Deadline(), Framer::kGiveUpUs);
    // One microsecond before the deadline, nothing is released.
    framer.Idle(Framer::kGiveUpUs - 1, out);
    EXPECT_TRUE(out.empty());
    framer.Idle(Framer::kGiveUpUs, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].status, Status::BadCrc);
    // The torn piece comes out whole, as one bad-CRC frame of its 5 bytes.
    EXPECT_EQ(out[0].bytes.size(), 5u);
}

// The time stamps and the turnaround: a chunk's last byte came when it was
// read, the bytes before it one character time apart.
TEST(ListenFramer, PairsRequestAndReplyWithTheirTimes) {
    Framer framer(k9600);
    std::vector<Frame> out;
    // Only its sign is checked below; the timing checks go through WireUs directly.
    const long long charUs = serial::WireUs(1, k9600);
    const Bytes req = Hex(ReadAddress());
    const Bytes rep = Hex(AddressReply());
    framer.Feed(req, 100'000, out);
    EXPECT_TRUE(out.empty()) << "a request waits for its reply";
    ASSERT_TRUE(framer.Deadline());
    // The request is held until kAnswerWaitUs past the time its last byte was read.
    EXPECT_EQ(*framer.Deadline(), 100'000 + Framer::kAnswerWaitUs);
    framer.Feed(rep, 120'000, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].lastUs, 100'000);
    // The first byte is dated back from the read time by the wire time of the whole frame.
    EXPECT_EQ(out[0].firstUs, 100'000 - serial::WireUs(req.size(), k9600));
    EXPECT_EQ(out[1].firstUs, 120'000 - serial::WireUs(rep.size(), k9600));
    ASSERT_TRUE(out[1].turnaroundUs);
    // The turnaround runs from the request's last byte (100000 µs) to the reply's first byte.
    EXPECT_EQ(*out[1].turnaroundUs, out[1].firstUs - 100'000);
    EXPECT_FALSE(out[0].turnaroundUs);
    // The reply carries its request's bytes; the request frame carries none.
    EXPECT_EQ(out[1].request, req);
    EXPECT_TRUE(out[0].request.empty());
    // In one chunk with its request, a reply follows it at once.
    out.clear();
    const Bytes both = Hex(ReadAddress() + " " + AddressReply());
    framer.Feed(both, 500'000, out);
    ASSERT_EQ(out.size(), 2u);
    // Both frames are dated from one read, so the reply begins where the request ends and the
    // turnaround is 0.
    EXPECT_EQ(out[1].firstUs, out[0].lastUs);
    EXPECT_EQ(*out[1].turnaroundUs, 0);
    EXPECT_GT(charUs, 0);
}

TEST(ListenFramer, UnansweredAfterTheAnswerWait) {
    Framer framer(k9600);
    std::vector<Frame> out;
    framer.Feed(Hex(ReadTemps()), 0, out);
    // The answer wait is measured from time 0, so at kAnswerWaitUs - 1 the request is still held.
    framer.Idle(Framer::kAnswerWaitUs - 1, out);
    EXPECT_TRUE(out.empty());
    framer.Idle(Framer::kAnswerWaitUs, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].status, Status::Unanswered);
    // A late reply then answers nothing.
    framer.Feed(Hex(TempsReply()), Framer::kAnswerWaitUs + 10, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].status, Status::Unknown);
}

TEST(ListenFramer, ExceptionCode) {
    Framer framer(k9600);
    std::vector<Frame> out;
    // Function 0x83 is the exception form of 0x03, carrying code 02 after the address and function
    // bytes.
    framer.Feed(Hex(ReadTemps() + " " + WithCrc("01 83 02")), 0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].ExceptionCode(), kv27::kExIllegalAddress);
    // A frame that is not an exception reports code 0.
    EXPECT_EQ(out[0].ExceptionCode(), 0);
}

// A line flooded with noise never grows the framer's buffer without bound.
TEST(ListenFramer, EndlessNoiseGoesOutInPieces) {
    Framer framer(k9600);
    std::vector<Frame> out;
    // 2000 bytes of 0xFF never form a valid frame.
    const Bytes noise(2000, 0xFF);
    framer.Feed(noise, 0, out);
    ASSERT_FALSE(out.empty());
    std::size_t total = 0;
    for (const Frame& f : out) {
        // The framer releases noise in pieces of at most kMaxFrame + 1 bytes, so its buffer stays
        // bounded.
        EXPECT_LE(f.bytes.size(), Framer::kMaxFrame + 1);
        EXPECT_EQ(f.status, Status::BadCrc);
        total += f.bytes.size();
    }
    // Flush appends whatever is still buffered to the same vector, so the recount covers every
    // piece.
    framer.Flush(out);
    total = 0;
    for (const Frame& f : out) total += f.bytes.size();
    // The pieces add up to the 2000 bytes fed: nothing is lost or repeated.
    EXPECT_EQ(total, noise.size());
}

}  // namespace

namespace {

// Whatever the line carries and however it is cut, every byte comes out
// exactly once, in order: frames, noise and pieces together are the stream.
TEST(ListenFramer, EveryByteComesOutOnceInOrder) {
    // A fixed seed makes every one of the 200 runs repeat exactly.
    std::mt19937 random(27);
    const std::vector<std::string> frames = {
        ReadTemps(),   TempsReply(), ReadAddress(),       AddressReply(),
        LongRequest(), LongReply(),  WithCrc("01 83 02"), WithCrc("00 06 00 01 00 05")};
    for (int run = 0; run < 200; ++run) {
        SCOPED_TRACE(run);
        Bytes stream;
        for (int i = 0; i < 20; ++i) {
            // On average one piece in five is noise: 1 to 7 copies of one random byte. The others
            // are whole frames picked at random.
            const Bytes piece = random() % 5 == 0 ? Bytes(random() % 7 + 1, static_cast<std::uint8_t>(random()))
                                                  : Hex(frames[random() % frames.size()]);
            stream.insert(stream.end(), piece.begin(), piece.end());
        }
        Framer framer(k9600);
        std::vector<Frame> out;
        std::int64_t now = 0;
        for (std::size_t at = 0; at < stream.size();) {
            // Chunks of 1 to 40 bytes arrive up to 199999 µs apart, a gap long enough that Feed
            // may also hit the answer and give-up deadlines.
            const std::size_t n = std::min<std::size_t>(random() % 40 + 1, stream.size() - at);
            now += random() % 200'000;
            framer.Feed(std::span(stream).subspan(at, n), now, out);
            at += n;
        }
        // Flush releases anything still held, so the output can be compared with the whole stream.
        framer.Flush(out);
        Bytes again;
        for (const Frame& f : out) again.insert(again.end(), f.bytes.begin(), f.bytes.end());
        // Comparing the hex text shows exactly where the two streams differ when they do.
        EXPECT_EQ(kv27::GetHEXString(again), kv27::GetHEXString(stream));
        EXPECT_FALSE(framer.Deadline());
    }
}

}  // namespace
