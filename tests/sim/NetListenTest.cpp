// kv27-sim --listen: the module behind a transparent device server and an
// RFC 2217 server, over real sockets on the loopback addresses.

#include "NetSim.h"
#include "RegisterMap.h"

#include <gtest/gtest.h>

using namespace kv27;

namespace {

// The four default temperatures as a read reply without CRC.
const std::string kTemperatures = "01 03 08 00 FA FF 38 00 7B 00 00";  // 25.0, -20.0, 12.3, 0

TEST(NetListenRaw, AnswersATemperatureReadOverIpv4AndIpv6) {
    // The host goes to Start with IPv6 in brackets, and the bare address goes to TcpConnect.
    for (const auto& [host, address] : {std::pair{"127.0.0.1", "127.0.0.1"}, std::pair{"[::1]", "::1"}}) {
        SCOPED_TRACE(host);
        NetSim sim;
        ASSERT_TRUE(sim.Start(host, {}));
        LineClient net(TcpConnect(address, sim.port));
        ASSERT_TRUE(net.IsOpen());
        ASSERT_TRUE(net.Send(ReadAllTemperaturesText(1)));
        EXPECT_EQ(net.ReplyText(), WithCrc(kTemperatures));
    }
}

TEST(NetListenRaw, TheLineBehavesAsOnThePseudoTerminal) {
    // An echoing adapter's echo and the wire's pace come through untouched.
    NetSim sim;
    // With the echo on, the request comes back first and then the reply. Station 7 is one of the
    // two addresses served.
    ASSERT_TRUE(sim.Start("127.0.0.1", {"--echo", "--wire", "--address", "1,7"}));
    LineClient net(TcpConnect("127.0.0.1", sim.port));
    ASSERT_TRUE(net.Send(ReadIdText(7)));
    const Bytes request = *BuildRequestFrame(ReadIdText(7));
    EXPECT_EQ(GetHEXString(net.Read(request.size())), GetHEXString(request));
    EXPECT_EQ(net.ReplyText().substr(0, 8), "07 03 02");
}

// The second connection is accepted and then closed by the server. The first client is still
// served afterwards.
TEST(NetListenRaw, TakesOneClientAtATime) {
    NetSim sim;
    ASSERT_TRUE(sim.Start("127.0.0.1", {}));
    LineClient first(TcpConnect("127.0.0.1", sim.port));
    ASSERT_TRUE(first.IsOpen());
    ASSERT_TRUE(first.Send(ReadAllTemperaturesText(1)));
    EXPECT_EQ(first.ReplyText(), WithCrc(kTemperatures));
    {
        LineClient second(TcpConnect("127.0.0.1", sim.port));
        ASSERT_TRUE(second.IsOpen());
        EXPECT_TRUE(ClosedByPeer(second.Fd()));
    }
    ASSERT_TRUE(first.Send(ReadAllTemperaturesText(1)));
    EXPECT_EQ(first.ReplyText(), WithCrc(kTemperatures));
}

TEST(NetListenRaw, TheNextClientIsServedOnceTheFirstHasGone) {
    NetSim sim;
    // A log line containing " left" shows the server saw the first client go before the next
    // connects.
    ASSERT_TRUE(sim.Start("127.0.0.1", {"--log"}, true));
    {
        LineClient first(TcpConnect("127.0.0.1", sim.port));
        ASSERT_TRUE(first.Send(ReadAllTemperaturesText(1)));
        EXPECT_EQ(first.ReplyText(), WithCrc(kTemperatures));
    }
    ASSERT_FALSE(sim.ErrorLineWith(" left").empty());
    LineClient next(TcpConnect("127.0.0.1", sim.port));
    ASSERT_TRUE(next.Send(ReadAllTemperaturesText(1)));
    EXPECT_EQ(next.ReplyText(), WithCrc(kTemperatures));
}

TEST(NetListenRaw, AClientThatConnectsAsTheLastClosesIsServed) {
    // As a program run again and again does: the last one's end and the next
    // one's connection reach the server together.
    NetSim sim;
    ASSERT_TRUE(sim.Start("127.0.0.1", {}));
    // Twenty quick connect-send-close rounds, each on a fresh connection.
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        LineClient net(TcpConnect("127.0.0.1", sim.port));
        ASSERT_TRUE(net.Send(ReadAllTemperaturesText(1)));
        ASSERT_EQ(net.ReplyText(), WithCrc(kTemperatures));
    }
}

TEST(NetListen, RefusesWhatItCannotListenOn) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* reason;
    };
    // A port taken by someone else.
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const std::string busy = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    // Bad options end with status 2. A port already bound ends with status 1 and the system's
    // message.
    const Case cases[] = {
        {"no port", {"--listen", "127.0.0.1"}, 2, "bad value '127.0.0.1' for --listen"},
        {"port out of range", {"--listen", "127.0.0.1:65536"}, 2, "bad value"},
        {"IPv6 without brackets", {"--listen", "::1:1502"}, 2, "bad value"},
        {"a name nobody knows", {"--listen", "no-such-host.invalid:0"}, 2, "cannot listen on no-such-host.invalid:0"},
        {"a mode that does not exist", {"--listen", "127.0.0.1:0", "--listen-mode", "modbus"}, 2, "bad value"},
        {"a gateway option in raw mode",
         {"--listen", "127.0.0.1:0", "--gateway-path-down"},
         2,
         "--gateway-path-down needs --listen-mode mbap"},
        {"a port in use", {"--listen", busy}, 1, "Address already in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimProcess sim;
        // Start must fail, and the first error line must contain the case's reason.
        EXPECT_FALSE(sim.Start(KV27_SIM_PATH, c.args, true));
        EXPECT_NE(sim.ReadErrorLine(kSimLineGuardMs).find(c.reason), std::string::npos);
        EXPECT_EQ(sim.Stop(), c.status);
    }
    // The busy port is held until every case has run.
    close(taken);
}

// The client's side of the com-port option, byte by byte as the option's
// description has them: IAC=FF SB=FA SE=F0 WILL=FB WONT=FC DO=FD DONT=FE,
// COM-PORT-OPTION=2C (44), the server's answers 100 (0x64) above the command.
struct NetListenRfc2217 : ::testing::Test {
    NetSim sim;
    std::unique_ptr<LineClient> net;

    void Connect(std::vector<std::string> args) {
        // Every test in this fixture runs in rfc2217 mode with logging on.
        args.insert(args.begin(), {"--listen-mode", "rfc2217", "--log"});
        ASSERT_TRUE(sim.Start("127.0.0.1", args, true));
        net = std::make_unique<LineClient>(TcpConnect("127.0.0.1", sim.port));
        ASSERT_TRUE(net->IsOpen());
    }
    std::string Exchange(const std::string& sent, std::size_t answerBytes) {
        // The text is turned into bytes and sent as is, with no CRC added. Exactly answerBytes
        // bytes are read back.
        EXPECT_TRUE(net->SendRaw(Hex(sent)));
        return GetHEXString(net->Read(answerBytes));
    }
};

TEST_F(NetListenRfc2217, NegotiatesTheComPortOptionAndRefusesOthers) {
    ASSERT_NO_FATAL_FAILURE(Connect({}));
    // WILL COM-PORT, DO/WILL BINARY, DO/WILL SUPPRESS-GO-AHEAD, then WILL STATUS (5)
    // and DO TERMINAL-TYPE (24), which the server does not do.
    EXPECT_EQ(Exchange("FF FB 2C FF FD 00 FF FB 00 FF FD 03 FF FB 03 FF FB 05 FF FD 18", 21),
              "FF FD 2C FF FB 00 FF FD 00 FF FB 03 FF FD 03 FF FE 05 FF FC 18");
    // Asked again: no answer, so that two sides never loop; the next answer is the rate's.
    EXPECT_EQ(Exchange("FF FB 2C FF FD 00 FF FA 2C 01 00 00 00 00 FF F0", 10), "FF FA 2C 65 00 00 25 80 FF F0");
}

TEST_F(NetListenRfc2217, AnswersEachSettingWithTheValueInEffect) {
    ASSERT_NO_FATAL_FAILURE(Connect({}));
    const struct {
        const char* what;
        const char* sent;
        const char* answer;
    } cases[] = {
        {"ask the rate", "FF FA 2C 01 00 00 00 00 FF F0", "FF FA 2C 65 00 00 25 80 FF F0"},
        {"a rate with 0xFF in it, doubled", "FF FA 2C 01 00 00 FF FF 00 FF F0", "FF FA 2C 65 00 00 FF FF 00 FF F0"},
        {"ask the data size", "FF FA 2C 02 00 FF F0", "FF FA 2C 66 08 FF F0"},
        {"seven data bits", "FF FA 2C 02 07 FF F0", "FF FA 2C 66 07 FF F0"},
        {"even parity", "FF FA 2C 03 03 FF F0", "FF FA 2C 67 03 FF F0"},
        {"ask the parity", "FF FA 2C 03 00 FF F0", "FF FA 2C 67 03 FF F0"},
        {"two stop bits", "FF FA 2C 04 02 FF F0", "FF FA 2C 68 02 FF F0"},
        {"1.5 stop bits: the line keeps two", "FF FA 2C 04 03 FF F0", "FF FA 2C 68 02 FF F0"},
        {"DTR on, without effect", "FF FA 2C 05 08 FF F0", "FF FA 2C 69 08 FF F0"},
        {"RTS off, without effect", "FF FA 2C 05 0C FF F0", "FF FA 2C 69 0C FF F0"},
        {"ask RTS", "FF FA 2C 05 0A FF F0", "FF FA 2C 69 0C FF F0"},
        {"hardware flow control: the port has none", "FF FA 2C 05 03 FF F0", "FF FA 2C 69 01 FF F0"},
        {"purge both buffers", "FF FA 2C 0C 03 FF F0", "FF FA 2C 70 03 FF F0"},
        {"the server's signature", "FF FA 2C 00 FF F0", "FF FA 2C 64 6B 76 32 37 2D 73 69 6D FF F0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected answer's length tells Read how many bytes to wait for.
        EXPECT_EQ(Exchange(c.sent, Hex(c.answer).size()), c.answer);
    }
}

TEST_F(NetListenRfc2217, TheModuleHearsOnlyTheRateTheClientSet) {
    ASSERT_NO_FATAL_FAILURE(Connect({}));
    // The module takes 19200 (position 6) after answering at 9600.
    ASSERT_TRUE(net->Send(WriteBaudRateText(1, 6)));
    EXPECT_EQ(net->ReplyText(), "01 06 00 03 00 06 F9 C8");
    ASSERT_TRUE(net->Send(ReadAllTemperaturesText(1)));
    EXPECT_NE(sim.ErrorLineWith("not understood"), "");
    EXPECT_EQ(Exchange("FF FA 2C 01 00 00 4B 00 FF F0", 10), "FF FA 2C 65 00 00 4B 00 FF F0");
    ASSERT_TRUE(net->Send(ReadAllTemperaturesText(1)));
    // -20.0 is FF 38: the FF doubled on the way to the client.
    EXPECT_EQ(GetHEXString(net->Read(14)), "01 03 08 00 FA FF FF 38 00 7B 00 00 0A 0B");
}

TEST_F(NetListenRfc2217, UndoublesAnFfInTheClientsFrame) {
    // Station 14's read of its ID ends in the CRC D4 FF.
    ASSERT_NO_FATAL_FAILURE(Connect({"--address", "14", "--id", "4660"}));
    // The CRC's FF is sent doubled. The server must undouble it before the module checks the
    // frame. ID 4660 is 0x1234.
    ASSERT_TRUE(net->SendRaw(Hex("0E 03 00 21 00 01 D4 FF FF")));
    EXPECT_EQ(net->ReplyText(), "0E 03 02 12 34 E1 32");
}

TEST_F(NetListenRfc2217, ANewClientFindsTheLineAsConfigured) {
    ASSERT_NO_FATAL_FAILURE(Connect({}));
    EXPECT_EQ(Exchange("FF FA 2C 01 00 00 4B 00 FF F0", 10), "FF FA 2C 65 00 00 4B 00 FF F0");
    // Dropping the client closes its connection. The next client finds the rate back at 9600 and
    // is answered there.
    net.reset();
    EXPECT_NE(sim.ErrorLineWith(" left"), "");
    net = std::make_unique<LineClient>(TcpConnect("127.0.0.1", sim.port));
    EXPECT_EQ(Exchange("FF FA 2C 01 00 00 00 00 FF F0", 10), "FF FA 2C 65 00 00 25 80 FF F0");
    ASSERT_TRUE(net->Send(ReadAllTemperaturesText(1)));
    EXPECT_EQ(GetHEXString(net->Read(14)), "01 03 08 00 FA FF FF 38 00 7B 00 00 0A 0B");
}

}  // namespace
