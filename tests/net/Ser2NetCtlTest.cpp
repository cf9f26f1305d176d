// kv27-ctl through a real device server: ser2net in front of kv27-sim's
// pseudo-terminal, raw and with line control, as a plant's cabinet has it.
#include "CtlRun.h"
#include "Ser2Net.h"
#include "SimProcess.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// One ser2net setup per instance: a test name, the mode ser2net is started in, and the scheme the
// port address is written with. Raw pairs with rtu+tcp and line control with rfc2217.
struct Server {
    const char* name;
    Ser2Net::Mode mode;
    const char* scheme;
};

class Ser2NetCtl : public ::testing::TestWithParam<Server> {
protected:
    // The order is needed: the simulator starts first because ser2net is given its pseudo-terminal
    // device, and the address is built last from the port ser2net listens on. Without ser2net the
    // test is skipped, not failed.
    void SetUp() override {
        if (Ser2Net::Program().empty()) GTEST_SKIP() << "ser2net is not installed (scripts/deps.sh installs it)";
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, {"--address", "1,7", "--temps", "25.0,-20.0,12.3,0"}));
        ASSERT_TRUE(server.Start(sim.Device(), GetParam().mode)) << server.Problem();
        port = QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(GetParam().scheme)).arg(server.Port());
    }
    // Every command reaches the module through the same server, by appending --port with that
    // address.
    Outcome Run(QStringList args) {
        args << QStringLiteral("--port") << port;
        return Ctl(args);
    }

    SimProcess sim;
    Ser2Net server;
    QString port;
};

// SetUp gave the simulator stations 1 and 7, so scanning 1-8 must find exactly two answers.
TEST_P(Ser2NetCtl, ReadSetScanAndWatch) {
    Outcome r = Run({"read", "temps", "--json"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("\"temperatures\":[25,-20,12.3,0]"))) << r.out.toStdString();

    r = Run({"set", "offset", "3", "-0.4", "--station", "7"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    r = Run({"read", "offsets", "--station", "7"});
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("offsets CH3\\s+-0\\.4")))) << r.out.toStdString();

    // ser2net hands bytes on after its own quiet time: room for that.
    r = Run({"scan", "1-8", "--json", "--timeout", "200"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1String("\"verdict\":\"answer\"")), 2) << r.out.toStdString();

    r = Run({"watch", "--interval", "0", "--count", "3", "--csv"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // With no --station, only one station is polled: a header plus one line for each of the three
    // readings gives 4 lines.
    EXPECT_EQ(Lines(r.out).size(), 4) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Net, Ser2NetCtl,
                         ::testing::Values(Server{"Raw", Ser2Net::Mode::Raw, "rtu+tcp"},
                                           Server{"Rfc2217", Ser2Net::Mode::Rfc2217, "rfc2217"}),
                         [](const auto& info) { return std::string(info.param.name); });

using Ser2NetRfc2217 = Ser2NetCtl;

// The PC sets the remote line through the server: set baud follows the
// module to 19200 there, and back.
TEST_P(Ser2NetRfc2217, SetBaudIsFollowedThroughTheServer) {
    // The read-back must show 19200. After that the module answers only at 19200: a read at the
    // default rate gives exit 4.
    Outcome r = Run({"set", "baud", "19200"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("read_back\\s+19200")))) << r.out.toStdString();
    EXPECT_EQ(Run({"read", "temps", "--baud", "19200"}).exit, 0);
    EXPECT_EQ(Run({"read", "temps"}).exit, 4) << "the module no longer hears 9600";
    // The rate is sent back to 9600 while talking at 19200, and a plain read then works again.
    r = Run({"set", "baud", "9600", "--baud", "19200"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(Run({"read", "temps"}).exit, 0);
}

// Only the line-control server is used here, because it is the one through which the PC sets the
// remote line's rate.
INSTANTIATE_TEST_SUITE_P(Net, Ser2NetRfc2217, ::testing::Values(Server{"Rfc2217", Ser2Net::Mode::Rfc2217, "rfc2217"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
