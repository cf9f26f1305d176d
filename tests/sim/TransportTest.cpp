// The transport in process, stepped from the test: no thread, so "no answer"
// is a plain fact once the transport has taken the frame off the line.

#include "RegisterMap.h"
#include "TransportFixture.h"

#include <gtest/gtest.h>

using namespace kv27;
using namespace kv27::sim;

namespace {

TEST_F(TransportFixture, AnswersOnlyAMatchingLine) {
    Open();
    struct Case {
        const char* what;
        speed_t speed;
        bool twoStopBits;
        bool answered;
    };
    // Each case differs from 9600 8N1 in one setting; the last one shows the module answers again
    // once the line matches.
    const Case cases[] = {
        {"9600 8N1", B9600, false, true},
        {"19200", B19200, false, false},
        {"two stop bits", B9600, true, false},
        {"9600 again", B9600, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(client->Configure(c.speed, c.twoStopBits));
        ASSERT_TRUE(client->Send(ReadIdText(1)));
        ServeFrames();
        // 0x0042 is the ID the fixture gives the module.
        EXPECT_EQ(GetHEXString(client->Pending()), c.answered ? WithCrc("01 03 02 00 42") : "");
    }
    // onReplyWritten fires only for answered requests, the two 9600 8N1 cases.
    EXPECT_EQ(replyTimes.size(), 2u);
}

TEST_F(TransportFixture, FollowsTheModulesNewRate) {
    Open();
    ASSERT_TRUE(client->Configure(B9600));
    // Rate code 6 written to register 3 takes effect as 19200, as Line()->baud confirms below.
    ASSERT_TRUE(client->Send(WriteBaudRateText(1, 6)));
    ServeFrames();
    EXPECT_EQ(GetHEXString(client->Pending()), WithCrc("01 06 00 03 00 06")) << "the echo still at 9600";
    ASSERT_TRUE(client->Send(ReadIdText(1)));
    ServeFrames();
    // Once the module has moved to 19200, a request at 9600 goes unanswered.
    EXPECT_EQ(GetHEXString(client->Pending()), "");
    ASSERT_TRUE(client->Configure(B19200));
    ASSERT_TRUE(client->Send(ReadIdText(1)));
    ServeFrames();
    EXPECT_EQ(GetHEXString(client->Pending()), WithCrc("01 03 02 00 42"));
    EXPECT_EQ(transport->Line()->baud, 19200u);
}

TEST_F(TransportFixture, AnyLineIgnoresTheSettings) {
    options.anyLine = true;
    Open();
    // 1200 with two stop bits would be refused without anyLine.
    ASSERT_TRUE(client->Configure(B1200, true));
    ASSERT_TRUE(client->Send(ReadTemperatureText(0, 1)));
    ServeFrames();
    // Address 0 is answered from the module's own address 01; 0x00FA is 250, which is 25.0 in
    // tenths.
    EXPECT_EQ(GetHEXString(client->Pending()), WithCrc("01 03 02 00 FA"));
}

TEST_F(TransportFixture, FaultOptions) {
    struct Case {
        const char* what;
        TransportOptions options;
        std::size_t bytes;  // on the line after one request
        bool validFrame;    // whether those bytes pass the CRC check
    };
    auto with = [](auto set) {
        TransportOptions o;
        set(o);
        return o;
    };
    const Case cases[] = {
        {"plain", {}, 7, true},
        {"bad crc", with([](auto& o) { o.badCrc = true; }), 7, false},
        {"garbage before", with([](auto& o) { o.garbage = 5; }), 12, false},
        {"split", with([](auto& o) { o.splitGapMs = 1; }), 7, true},
        {"no reply", with([](auto& o) { o.noReply = true; }), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options = c.options;
        // Each case reopens, replacing module, transport and client, so its options start fresh.
        Open();
        ASSERT_TRUE(client->Configure(B9600));
        ASSERT_TRUE(client->Send(ReadTemperatureText(1, 1)));
        ServeFrames();
        const Bytes got = client->Pending();
        EXPECT_EQ(got.size(), c.bytes) << GetHEXString(got);
        EXPECT_EQ(CheckCRC(got, got.size()), c.validFrame) << GetHEXString(got);
        if (c.bytes) {
            // The last 7 bytes, less their 2 CRC bytes, carry the reply in every case that sends
            // bytes, even after garbage.
            EXPECT_EQ(GetHEXString(Bytes(got.end() - 7, got.end() - 2)), "01 03 02 00 FA");
        }
    }
}

TEST_F(TransportFixture, NoReplyStillActs) {
    options.noReply = true;
    Open();
    ASSERT_TRUE(client->Configure(B9600));
    ASSERT_TRUE(client->Send(WriteOffsetText(1, 1, 15)));
    ServeFrames();
    // The offset of 15 on channel 1 is written although nothing is sent back.
    EXPECT_EQ(transport->WithModule([](VirtualModule& m) { return m.Offset(1); }), 15);
}

TEST_F(TransportFixture, SurvivesTheConsoleClosingAndReopening) {
    Open();
    ASSERT_TRUE(client->Configure(B9600));
    client.reset();
    // One step with no wait lets the transport notice the console closing before a new client
    // opens.
    transport->Step(0);
    client = std::make_unique<LineClient>(transport->SlavePath());
    ASSERT_TRUE(client->Configure(B9600));
    ASSERT_TRUE(client->Send(ReadIdText(1)));
    ServeFrames();
    EXPECT_EQ(GetHEXString(client->Pending()), WithCrc("01 03 02 00 42"));
}

TEST_F(TransportFixture, FloodStillAnswers) {
    options.flood = true;
    Open();
    ASSERT_TRUE(client->Configure(B9600));
    transport->Step(0);
    const Bytes noise = client->Pending();
    EXPECT_FALSE(noise.empty()) << "noise from the first step on";
    EXPECT_FALSE(CheckCRC(noise, noise.size()));
    ASSERT_TRUE(client->Send(ReadIdText(1)));
    ServeFrames();
    // A further step lets the reply queued among the noise reach the line, so it is searched for
    // rather than matched whole.
    transport->Step(0);
    const std::string line = GetHEXString(client->Pending());
    EXPECT_NE(line.find(WithCrc("01 03 02 00 42")), std::string::npos) << line;
}

TEST_F(TransportFixture, BackgroundThread) {
    Open();
    ASSERT_TRUE(client->Configure(B9600));
    // Start steps the transport on its own thread, so ReplyText waits for the answer without the
    // test stepping.
    transport->Start();
    ASSERT_TRUE(client->Send(ReadAllTemperaturesText(1)));
    // FF 38 is -200, or -20.0; 00 7B is 123, or 12.3.
    EXPECT_EQ(client->ReplyText(), WithCrc("01 03 08 00 FA FF 38 00 7B 00 00"));
    transport->Stop();
    // After Stop the module is read through WithModule; its address is still 1.
    EXPECT_EQ(transport->WithModule([](VirtualModule& m) { return m.Address(); }), 1);
}

}  // namespace
