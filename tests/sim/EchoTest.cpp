// --echo: an RS-485 adapter that hears its own sending. The console gets back
// every byte it wrote, exactly, before anything the module answers.

#include "RegisterMap.h"
#include "TransportFixture.h"

#include <gtest/gtest.h>

using namespace kv27;
using namespace kv27::sim;

namespace {

Bytes Frame(const std::string& text) { return BuildRequestFrame(text).value_or(Bytes{}); }

TEST_F(TransportFixture, EchoComesFirstAndExact) {
    struct Case {
        const char* what;
        Bytes sent;
        speed_t speed;
        bool noReply;
        std::string after;  // what follows the echo
    };
    const Case cases[] = {
        {"a request the module answers", Frame(ReadIdText(1)), B9600, false, WithCrc("01 03 02 00 42")},
        {"a write, answered by its own copy", Frame(WriteOffsetText(1, 1, 15)), B9600, false,
         GetHEXString(Frame(WriteOffsetText(1, 1, 15)))},
        {"no module behind the adapter", Frame(ReadIdText(1)), B9600, true, ""},
        {"a line the module does not understand", Frame(ReadIdText(1)), B19200, false, ""},
        {"another station's request", Frame(ReadIdText(2)), B9600, false, ""},
        {"bytes a cooked terminal would rewrite", {0x0A, 0x0D, 0x11, 0x13, 0x00, 0xFF, 0x7F, 0x03}, B9600, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.echo = true;
        options.noReply = c.noReply;
        Open();
        ASSERT_TRUE(client->Configure(c.speed));
        ASSERT_TRUE(client->SendRaw(c.sent));
        ServeFrames();
        const std::string echo = GetHEXString(c.sent);
        EXPECT_EQ(GetHEXString(client->Pending()), c.after.empty() ? echo : echo + " " + c.after);
    }
}

// A real adapter echoes while the module is still silent, so a request sent
// during a slow answer comes back before that answer.
TEST_F(TransportFixture, EchoDoesNotWaitForASlowAnswer) {
    constexpr int kSlowAnswerMs = 1000;
    options.echo = true;
    options.replyDelayMs = kSlowAnswerMs;
    Open();
    ASSERT_TRUE(client->Configure(B9600));
    transport->Start();
    const Bytes first = Frame(ReadIdText(1));
    const Bytes second = Frame(ReadTemperatureText(1, 1));
    ASSERT_TRUE(client->SendRaw(first));
    EXPECT_EQ(GetHEXString(client->Read(first.size())), GetHEXString(first));
    ASSERT_TRUE(client->SendRaw(second));
    const std::string expected =
        GetHEXString(second) + " " + WithCrc("01 03 02 00 42") + " " + WithCrc("01 03 02 00 FA");
    EXPECT_EQ(GetHEXString(client->Read(second.size() + 14)), expected);
    transport->Stop();
}

}  // namespace
