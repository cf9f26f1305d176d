// Whether a burst answers the request that went out, and how a local echo of
// the request is taken off the front. CRCs computed by an independent
// implementation.
#include "ReplyMatch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using kv27::ReplyMatch;

// Reads whitespace-separated hex tokens until the first one that is not hex. Each token is cast to
// a byte, so the data must hold one- or two-digit values.
Bytes FromHex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    unsigned v = 0;
    while (in >> std::hex >> v) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Requests with their CRCs: reads of one and four registers at 0028, the one-register read sent to
// station 0, a single offset write and a four-offset write.
const char* const kReadT1 = "01 03 00 28 00 01 04 02";
const char* const kReadAllT = "01 03 00 28 00 04 C4 01";
const char* const kBroadcastT1 = "00 03 00 28 00 01 05 D3";
const char* const kWriteOffset1 = "01 06 01 F4 00 0F 89 C0";
const char* const kWriteAllOffsets = "01 10 01 F4 00 04 08 00 0A FF F6 00 00 00 7F 31 CF";

struct MatchCase {
    const char* what;
    const char* request;
    const char* reply;
    ReplyMatch expected;
};

// A reply with a valid CRC that does not fit its request is Foreign. It must match the station
// (any station for a request to 0) and the function, and a read's byte count must be twice the
// registers asked for. A write must echo address and value, and a write-multiple its address and
// count. An exception needs the request's function with 0x80 set, in five bytes. A bad CRC, an
// extra byte or too few bytes is Garbled.
const MatchCase kMatchCases[] = {
    {"its answer", kReadT1, "01 03 02 00 FA 38 07", ReplyMatch::Answer},
    {"another station", kReadT1, "02 03 02 00 FA 7C 07", ReplyMatch::Foreign},
    {"another function", kReadT1, "01 04 02 00 FA 39 73", ReplyMatch::Foreign},
    {"two registers for one", kReadT1, "01 03 04 00 FA 00 FA 5A 41", ReplyMatch::Foreign},
    {"a byte count that lies", kReadT1, "01 03 03 00 FA 69 C7", ReplyMatch::Foreign},
    {"one register for four", kReadAllT, "01 03 02 00 FA 38 07", ReplyMatch::Foreign},
    {"four registers", kReadAllT, "01 03 08 00 FA FF 38 F8 00 00 7B 0B 51", ReplyMatch::Answer},
    {"its exception", kReadT1, "01 83 02 C0 F1", ReplyMatch::Exception},
    {"an exception one byte long", kReadT1, "01 83 02 00 F1 50", ReplyMatch::Foreign},
    {"another function's exception", kReadT1, "01 86 02 C3 A1", ReplyMatch::Foreign},
    {"broadcast answered by station 7", kBroadcastT1, "07 03 02 00 FA B0 07", ReplyMatch::Answer},
    {"broadcast answered with an exception", kBroadcastT1, "01 83 02 C0 F1", ReplyMatch::Exception},
    {"a write's echo", kWriteOffset1, kWriteOffset1, ReplyMatch::Answer},
    {"a write's echo with another value", kWriteOffset1, "01 06 01 F4 00 10 C8 08", ReplyMatch::Foreign},
    {"a write's echo for another register", kWriteOffset1, "01 06 01 F5 00 0F D8 00", ReplyMatch::Foreign},
    {"a write echo after a read", kReadT1, kWriteOffset1, ReplyMatch::Foreign},
    {"a read reply after a write", kWriteOffset1, "01 03 02 00 FA 38 07", ReplyMatch::Foreign},
    {"write-multiple answered", kWriteAllOffsets, "01 10 01 F4 00 04 81 C4", ReplyMatch::Answer},
    {"write-multiple, another count", kWriteAllOffsets, "01 10 01 F4 00 03 C0 06", ReplyMatch::Foreign},
    {"write-multiple refused", kWriteAllOffsets, "01 90 04 4D C3", ReplyMatch::Exception},
    {"a bad CRC", kReadT1, "01 03 02 00 FA 38 08", ReplyMatch::Garbled},
    {"a trailing byte", kReadT1, "01 03 02 00 FA 38 07 55", ReplyMatch::Garbled},
    {"two bytes", kReadT1, "01 03", ReplyMatch::Garbled},
    {"nothing", kReadT1, "", ReplyMatch::Garbled},
};

TEST(ReplyMatch, AReplyMustAnswerItsRequest) {
    for (const MatchCase& c : kMatchCases)
        EXPECT_EQ(kv27::MatchReply(FromHex(c.request), FromHex(c.reply)), c.expected) << c.what;
}

TEST(ReplyMatch, ExpectedLengths) {
    // A read of n registers is answered in 5 + 2n bytes, so 7 for one and 13 for four. Both writes
    // are answered in 8 bytes.
    EXPECT_EQ(kv27::ExpectedReplyLength(FromHex(kReadT1)), 7u);
    EXPECT_EQ(kv27::ExpectedReplyLength(FromHex(kReadAllT)), 13u);
    EXPECT_EQ(kv27::ExpectedReplyLength(FromHex(kWriteOffset1)), 8u);
    EXPECT_EQ(kv27::ExpectedReplyLength(FromHex(kWriteAllOffsets)), 8u);
    // Zero means no length can be expected, as for a read of no registers or a two-byte request.
    EXPECT_EQ(kv27::ExpectedReplyLength(FromHex("01 03 00 28 00 00 45 C2")), 0u) << "zero registers";
    EXPECT_EQ(kv27::ExpectedReplyLength(FromHex("01 2B")), 0u);
}

struct EchoCase {
    const char* what;
    const char* burst;
    const char* left;  // what DropLocalEcho leaves
};

TEST(ReplyMatch, ALocalEchoIsTakenOffTheFront) {
    // The request is taken off only when the burst starts with all of it and what follows is
    // nothing or the reply. Half an echo, leading noise, or an echo followed by non-reply bytes
    // leaves the burst as it was.
    const EchoCase cases[] = {
        {"echo then reply", "01 03 00 28 00 01 04 02 01 03 02 00 FA 38 07", "01 03 02 00 FA 38 07"},
        {"echo alone", "01 03 00 28 00 01 04 02", ""},
        {"reply alone", "01 03 02 00 FA 38 07", "01 03 02 00 FA 38 07"},
        {"echo then garbage", "01 03 00 28 00 01 04 02 55 AA", "01 03 00 28 00 01 04 02 55 AA"},
        {"half the echo", "01 03 00 28", "01 03 00 28"},
        {"noise first", "55 01 03 00 28 00 01 04 02 01 03 02 00 FA 38 07",
         "55 01 03 00 28 00 01 04 02 01 03 02 00 FA 38 07"},
    };
    const Bytes request = FromHex(kReadT1);
    for (const EchoCase& c : cases) {
        const Bytes burst = FromHex(c.burst);
        const auto left = kv27::DropLocalEcho(request, burst);
        // The range DropLocalEcho returns is copied into Bytes to compare.
        EXPECT_EQ(Bytes(left.begin(), left.end()), FromHex(c.left)) << c.what;
    }
}

}  // namespace
