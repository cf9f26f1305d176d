// ser2net, a real device server, in front of kv27-sim's pseudo-terminal:
// the fixture that the network lines' end-to-end tests stand on.

#include "NetSim.h"
#include "RegisterMap.h"
#include "Ser2Net.h"

#include <gtest/gtest.h>

using namespace kv27;

namespace {

struct Ser2NetFixture : ::testing::Test {
    SimProcess sim;
    Ser2Net server;
    std::unique_ptr<LineClient> net;

    void SetUp() override {
        if (Ser2Net::Program().empty()) GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
    }

    void Serve(Ser2Net::Mode mode, std::vector<std::string> args) {
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, args));
        ASSERT_TRUE(server.Start(sim.Device(), mode)) << server.Problem();
        net = std::make_unique<LineClient>(TcpConnect("127.0.0.1", server.Port()));
        ASSERT_TRUE(net->IsOpen());
    }

    // Bytes up to and with `tail`; empty when the guard ran out before it came.
    std::string ReadThrough(const std::string& tail) {
        std::string text;
        while (text.size() < tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
            const Bytes b = net->Read(1);
            if (b.empty()) return {};
            text += (text.empty() ? "" : " ") + GetHEXString(b);
        }
        return text;
    }
};

TEST_F(Ser2NetFixture, RawAnswersATemperatureRead) {
    ASSERT_NO_FATAL_FAILURE(Serve(Ser2Net::Mode::Raw, {}));
    ASSERT_TRUE(net->Send(ReadAllTemperaturesText(1)));
    EXPECT_EQ(net->ReplyText(), WithCrc("01 03 08 00 FA FF 38 00 7B 00 00"));
}

TEST_F(Ser2NetFixture, Rfc2217SetsTheRateTheModuleThenFollows) {
    // The module runs at 19200; ser2net opens its port at 9600.
    ASSERT_NO_FATAL_FAILURE(Serve(Ser2Net::Mode::Rfc2217, {"--baud", "19200"}));
    // WILL COM-PORT-OPTION: the server agrees with DO (it may offer more around it).
    ASSERT_TRUE(net->SendRaw(Hex("FF FB 2C")));
    EXPECT_NE(ReadThrough("FF FD 2C"), "");
    ASSERT_TRUE(net->SendRaw(Hex("FF FA 2C 01 00 00 4B 00 FF F0")));
    ASSERT_NE(ReadThrough("FF FA 2C 65 00 00 4B 00 FF F0"), "");
    ASSERT_TRUE(net->Send(ReadAllTemperaturesText(1)));
    // -20.0 is FF 38: doubled on the network.
    EXPECT_NE(ReadThrough("01 03 08 00 FA FF FF 38 00 7B 00 00 0A 0B"), "");
}

TEST(Ser2NetProcess, LeavesNothingRunning) {
    if (Ser2Net::Program().empty()) GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
    SimProcess sim;
    ASSERT_TRUE(sim.Start(KV27_SIM_PATH, {}));
    std::uint16_t port = 0;
    {
        Ser2Net server;
        ASSERT_TRUE(server.Start(sim.Device(), Ser2Net::Mode::Raw)) << server.Problem();
        port = server.Port();
    }
    EXPECT_EQ(TcpConnect("127.0.0.1", port), -1);
}

}  // namespace
