// kv27-sim --listen-mode mbap: the module behind a Modbus TCP gateway, asked
// by libmodbus, an independent Modbus TCP client.

#include "NetSim.h"
#include "RegisterMap.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>

using namespace kv27;

namespace {

constexpr int kAnswerGuardS = 5;

struct Reply {
    std::vector<std::uint16_t> registers;
    int error = 0;  // errno of a failed read
};

// One read through the gateway at `host`, as a Modbus TCP client makes it.
Reply ReadThrough(const std::string& host, std::uint16_t port, int unit, bool input) {
    Reply r;
    modbus_t* ctx = modbus_new_tcp_pi(host.c_str(), std::to_string(port).c_str());
    if (!ctx || modbus_connect(ctx) != 0) {
        r.error = -1;
        if (ctx) modbus_free(ctx);
        return r;
    }
    modbus_set_slave(ctx, unit);
    modbus_set_response_timeout(ctx, kAnswerGuardS, 0);
    std::uint16_t values[4] = {};
    const int n = input ? modbus_read_input_registers(ctx, reg::kTemperature1, 4, values)
                        : modbus_read_registers(ctx, reg::kTemperature1, 4, values);
    if (n < 0)
        r.error = errno;
    else
        r.registers.assign(values, values + n);
    modbus_close(ctx);
    modbus_free(ctx);
    return r;
}

const std::vector<std::uint16_t> kStation1 = {250, 0xFF38, 123, 0};   // 25.0, -20.0, 12.3, 0
const std::vector<std::uint16_t> kStation2 = {260, 0xFF42, 133, 10};  // a degree above

TEST(NetListenGateway, AnswersAsAGatewayBeforeAnRtuLine) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* host;
        int unit;
        bool input;
        std::vector<std::uint16_t> registers;
        int error;
    };
    // An answer that comes is given time to spare (a loaded machine may stall
    // the simulator longer than the default waits); the default is what a
    // silent station meets.
    const std::vector<std::string> patient = {"--gateway-timeout", "2000"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), patient.begin(), patient.end());
        return args;
    };
    const Case cases[] = {
        {"holding registers", patient, "127.0.0.1", 1, false, kStation1, 0},
        {"over IPv6", patient, "::1", 1, false, kStation1, 0},
        {"the unit picks the station", with({"--address", "1,2"}), "127.0.0.1", 2, false, kStation2, 0},
        {"at 9600 on a paced line with an echo", with({"--wire", "--echo"}), "127.0.0.1", 1, false, kStation1, 0},
        {"at 1200 on a paced line", with({"--wire", "--baud", "1200"}), "127.0.0.1", 1, false, kStation1, 0},
        // The module takes a function it does not know for a frame only after a
        // silence, longer than the default wait.
        {"input registers: the module's own refusal", patient, "127.0.0.1", 1, true, {}, EMBXILFUN},
        {"a station that is not there", {}, "127.0.0.1", 9, false, {}, EMBXGTAR},
        {"a station that is not there, on a paced line", {"--wire"}, "127.0.0.1", 9, false, {}, EMBXGTAR},
        {"an answer with a bad CRC", with({"--bad-crc"}), "127.0.0.1", 1, false, {}, EMBXGTAR},
        {"an answer later than the gateway waits",
         {"--reply-delay", "300", "--gateway-timeout", "50"},
         "127.0.0.1",
         1,
         false,
         {},
         EMBXGTAR},
        {"a slow answer within the gateway's time", with({"--reply-delay", "50"}), "127.0.0.1", 1, false, kStation1, 0},
        {"the path down", {"--gateway-path-down"}, "127.0.0.1", 1, false, {}, EMBXGPATH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--listen-mode", "mbap"});
        NetSim sim;
        ASSERT_TRUE(sim.Start(std::string(c.host) == "::1" ? "[::1]" : c.host, args));
        const Reply r = ReadThrough(c.host, sim.port, c.unit, c.input);
        EXPECT_EQ(r.error, c.error) << modbus_strerror(r.error);
        EXPECT_EQ(r.registers, c.registers);
    }
}

TEST(NetListenGateway, AnswersRequestsSentTogetherInTheirOrder) {
    NetSim sim;
    ASSERT_TRUE(sim.Start("127.0.0.1", {"--listen-mode", "mbap", "--address", "1,2", "--gateway-timeout", "300"}));
    LineClient net(TcpConnect("127.0.0.1", sim.port));
    // Transaction 0x0101 to station 2 (its ID), 0x0102 to station 9 (silent),
    // 0x0103 to station 1 (its rate), 0x0104 writes station 1's first offset
    // (0.5), all in one write.
    ASSERT_TRUE(
        net.SendRaw(Hex("01 01 00 00 00 06 02 03 00 21 00 01 "
                        "01 02 00 00 00 06 09 03 00 21 00 01 "
                        "01 03 00 00 00 06 01 03 00 03 00 01 "
                        "01 04 00 00 00 06 01 06 01 F4 00 05")));
    EXPECT_EQ(GetHEXString(net.Read(11)), "01 01 00 00 00 05 02 03 02 4B 02");
    EXPECT_EQ(GetHEXString(net.Read(9)), "01 02 00 00 00 03 09 83 0B");
    EXPECT_EQ(GetHEXString(net.Read(11)), "01 03 00 00 00 05 01 03 02 00 05");
    EXPECT_EQ(GetHEXString(net.Read(12)), "01 04 00 00 00 06 01 06 01 F4 00 05");
}

TEST(NetListenGateway, ClosesAConnectionThatSpeaksNoModbusTcp) {
    NetSim sim;
    ASSERT_TRUE(sim.Start("127.0.0.1", {"--listen-mode", "mbap"}));
    LineClient net(TcpConnect("127.0.0.1", sim.port));
    // Protocol identifier 5: not Modbus.
    ASSERT_TRUE(net.SendRaw(Hex("00 01 00 05 00 06 01 03 00 28 00 04")));
    EXPECT_TRUE(ClosedByPeer(net.Fd()));
}

}  // namespace
