// The virtual master: what it asks in which order, its options, and what a
// listener on the pseudo-terminal receives from it.

#include "LineClient.h"
#include "Module1.h"
#include "PtyTransport.h"
#include "SimOptions.h"
#include "VirtualMaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kv27::sim;

std::string Hex(const Bytes& b) { return kv27::GetHEXString(b); }

// Stations are {1, 7} and the reads are 0x28 count 4, then 0x01 count 1. Each station gets every
// read in turn, and after the last station the cycle starts again at station 1.
TEST(VirtualMaster, EveryReadOfAStationThenTheNext) {
    VirtualMaster master({{{0x28, 4}, {0x01, 1}}, 0, 0}, {1, 7});
    const std::vector<std::string> expected = {"01 03 00 28 00 04", "01 03 00 01 00 01", "07 03 00 28 00 04",
                                               "07 03 00 01 00 01", "01 03 00 28 00 04"};
    for (const std::string& e : expected) EXPECT_EQ(Hex(master.NextRequest()), e);
}

// HandOverUs rounds a finish time up to the next multiple of the chunk. 1 becomes 16000 and 16001
// becomes 32000, while an exact boundary stays put. A chunk of 0 passes the time through
// unchanged.
TEST(VirtualMaster, HandsBytesOnAtTheNextChunkBoundary) {
    struct Case {
        std::int64_t doneUs, chunkUs, at;
    };
    for (const Case c : {Case{0, 16'000, 0}, Case{1, 16'000, 16'000}, Case{16'000, 16'000, 16'000},
                         Case{16'001, 16'000, 32'000}, Case{12'345, 0, 12'345}})
        EXPECT_EQ(HandOverUs(c.doneUs, c.chunkUs), c.at) << c.doneUs << " " << c.chunkUs;
}

// For a refused case, only a part of the message is matched, so "bad value" covers every refused
// value. The refused poll values are a count of 0, a count of 126 (0x7E), a start of 0xFFFF with
// two registers, an empty list and a bare "0x".
TEST(VirtualMaster, Options) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {{"--master"}, ""},
        {{"--master", "--poll", "0x28:4,0x1F4:4,1", "--interval", "0", "--chunk-ms", "16", "--turnaround", "2"}, ""},
        {{"--poll", "1"}, "--poll needs --master"},
        {{"--chunk-ms", "16"}, "--chunk-ms needs --master"},
        {{"--interval", "5"}, "--interval needs --master"},
        {{"--master", "--poll", "0x28:126"}, "bad value '0x28:126' for --poll"},
        {{"--master", "--poll", "0x28:0"}, "bad value"},
        {{"--master", "--poll", "0xFFFF:2"}, "bad value"},
        {{"--master", "--poll", ""}, "bad value"},
        {{"--master", "--poll", "0x"}, "bad value"},
        {{"--master", "--chunk-ms", "-1"}, "bad value"},
        {{"--master", "--line"}, "--master and --line cannot go together"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        const auto o = ParseOptions(c.args, error);
        // Parsing must succeed exactly when no error text is expected.
        ASSERT_EQ(o.has_value(), c.error.empty()) << error;
        if (!o) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    std::string error;
    // Here the "--name=value" form is used and a start is given in decimal (500). A bare "1" reads
    // one register.
    const auto o = ParseOptions({"--master", "--poll", "0x28:4,500:4,1", "--interval=0", "--chunk-ms=16"}, error);
    ASSERT_TRUE(o) << error;
    ASSERT_EQ(o->masterConfig.reads.size(), 3u);
    EXPECT_EQ(o->masterConfig.reads[1].first, 500);
    EXPECT_EQ(o->masterConfig.reads[1].count, 4);
    EXPECT_EQ(o->masterConfig.reads[2].count, 1);
    EXPECT_EQ(o->masterConfig.intervalMs, 0);
    EXPECT_EQ(o->masterConfig.chunkMs, 16);
    // Each master option must start a help line, indented by two spaces.
    const std::string help = HelpText();
    for (const char* name : {"\n  --master ", "\n  --poll FIRST:COUNT,...", "\n  --interval MS ", "\n  --chunk-ms MS "})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

// A listener on the pseudo-terminal hears the master's requests and the
// modules' replies, in order, whatever pieces they come in; it sends nothing.
TEST(VirtualMaster, PlaysRequestsAndRepliesToAListener) {
    // The run is repeated with unchunked and with 16 ms chunked hand-over. The bytes heard must be
    // the same either way.
    for (const int chunkMs : {0, 16}) {
        SCOPED_TRACE(chunkMs);
        ModuleConfig one;
        one.address = 1;
        ModuleConfig two = one;
        two.address = 2;
        VirtualModule m1(one, SteadyMs), m2(two, SteadyMs);
        // The probes are separate modules with the same settings. They compute the expected
        // replies without touching m1 and m2, which the transport drives.
        VirtualModule probe1(one, SteadyMs), probe2(two, SteadyMs);
        TransportOptions options;
        options.turnaroundMs = 1;
        std::string error;
        auto transport = PtyTransport::Open(m1, {&m2}, options, error);
        ASSERT_TRUE(transport) << error;
        LineClient client(transport->SlavePath());
        ASSERT_TRUE(client.Configure(B115200));
        VirtualMaster master({{{0x28, 4}}, 0, chunkMs}, {1, 2});
        transport->StartMaster(master);
        // Two exchanges: request and reply from each station.
        const std::vector<Bytes> expected = {kv27::RequestFrame(kv27::ReadRegisters(1, 0x28, 4)),
                                             *probe1.Handle(kv27::RequestFrame(kv27::ReadRegisters(1, 0x28, 4))),
                                             kv27::RequestFrame(kv27::ReadRegisters(2, 0x28, 4)),
                                             *probe2.Handle(kv27::RequestFrame(kv27::ReadRegisters(2, 0x28, 4)))};
        // Read returns exactly this many bytes, or fewer if the guard runs out, so a short line
        // shows up as a mismatch below.
        std::size_t total = 0;
        for (const Bytes& b : expected) total += b.size();
        const Bytes heard = client.Read(total);
        transport->Stop();
        Bytes want;
        for (const Bytes& b : expected) want.insert(want.end(), b.begin(), b.end());
        EXPECT_EQ(Hex(heard), Hex(want));
        // These are lower bounds because the master keeps polling until Stop.
        EXPECT_GE(transport->RequestsPlayed(), 2u);
        EXPECT_GE(transport->RepliesPlayed(), 2u);
    }
}

}  // namespace
