// kv27-ctl over each kind of network line, against kv27-sim serving its
// module as a device server or a gateway would: the commands a technician
// runs, the gateway's own refusals, the line followed to a new rate, and a
// connection that drops under a watch.
#include "CtlRun.h"
#include "NetSim.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Kind {
    const char* name;
    const char* mode;    // kv27-sim --listen-mode
    const char* scheme;  // the port's
};

// A gateway waits this long for its station before it says the station is
// silent: time to spare for a module under a loaded test machine. The tool's
// answer window (its --timeout) is longer, so a scan waits for the gateway.
constexpr const char* kGatewayMs = "300";
constexpr const char* kScanTimeoutMs = "400";

const Kind kKinds[] = {
    {"Raw", "raw", "rtu+tcp"},
    {"Gateway", "mbap", "tcp"},
    {"ComPortControl", "rfc2217", "rfc2217"},
};

QString Url(const char* scheme, const std::string& host, std::uint16_t port) {
    return QStringLiteral("%1://%2:%3").arg(QLatin1String(scheme), QString::fromStdString(host)).arg(port);
}

class NetCtl : public ::testing::TestWithParam<Kind> {
protected:
    void Start(std::vector<std::string> args = {}, const std::string& host = "127.0.0.1") {
        args.insert(args.end(), {"--listen-mode", GetParam().mode, "--temps", "25.0,-20.0,12.3,0"});
        if (std::string_view(GetParam().mode) == "mbap") args.insert(args.end(), {"--gateway-timeout", kGatewayMs});
        ASSERT_TRUE(sim.Start(host, args));
        port = Url(GetParam().scheme, host, sim.port);
    }
    Outcome Run(QStringList args) {
        args << QStringLiteral("--port") << port;
        return Ctl(args);
    }

    NetSim sim;
    QString port;
};

TEST_P(NetCtl, ReadSetScanAndWatchAsOnACable) {
    Start({"--address", "1,7"});
    Outcome r = Run({"read", "temps", "--json"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("\"temperatures\":[25,-20,12.3,0]"))) << r.out.toStdString();

    r = Run({"set", "offset", "2", "1.5", "--station", "7"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    r = Run({"read", "offsets", "--station", "7"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("offsets CH2\\s+1\\.5")))) << r.out.toStdString();

    r = Run({"scan", "1-10", "--json", "--timeout", kScanTimeoutMs});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1String("\"verdict\":\"answer\"")), 2) << r.out.toStdString();

    r = Run({"watch", "--station", "1,7", "--interval", "0", "--count", "3", "--csv"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(Lines(r.out).size(), 1 + 2 * 3) << r.out.toStdString();
}

TEST_P(NetCtl, OverIpv6Too) {
    Start({}, "[::1]");
    const Outcome r = Run({"read", "id"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
}

// The far side goes while a watch polls: the line is lost, said once, and
// the watch ends with exit status 8 rather than polling a dead socket.
TEST_P(NetCtl, AConnectionThatDropsUnderAWatchIsALostLine) {
    Start();
    QProcess watch;
    watch.start(QStringLiteral(KV27_CTL_PATH), {"watch", "--interval", "100", "--csv", "--port", port});
    ASSERT_TRUE(watch.waitForStarted());
    // The header and two readings: it is watching.
    for (int lines = 0; lines < 3;) {
        ASSERT_TRUE(watch.waitForReadyRead(kRunBoundMs)) << watch.readAllStandardError().toStdString();
        while (watch.canReadLine()) {
            watch.readLine();
            ++lines;
        }
    }
    EXPECT_EQ(sim.process.Stop(), 0);
    ASSERT_TRUE(watch.waitForFinished(kRunBoundMs));
    EXPECT_EQ(watch.exitCode(), 8);
    EXPECT_TRUE(watch.readAllStandardError().contains("the line was lost"));
}

INSTANTIATE_TEST_SUITE_P(Net, NetCtl, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// What a gateway itself answers: a station that is not there is no answer
// (exit 4, said as the gateway's), a gateway without its line is refused.
TEST(NetGateway, ItsOwnExceptionsAreSaidInWordsWithTheirExitStatus) {
    NetSim gateway;
    ASSERT_TRUE(gateway.Start("127.0.0.1", {"--listen-mode", "mbap", "--gateway-timeout", kGatewayMs}));
    const QString port = Url("tcp", "127.0.0.1", gateway.port);
    Outcome r = Ctl({"read", "temps", "--station", "9", "--port", port});
    EXPECT_EQ(r.exit, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("the gateway's target did not respond"))) << r.err.toStdString();
    r = Ctl({"scan", "1-12", "--json", "--timeout", kScanTimeoutMs, "--port", port});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1String("\"verdict\":\"answer\"")), 1) << "silent stations are silent\n"
                                                                       << r.out.toStdString();

    NetSim pathDown;
    ASSERT_TRUE(pathDown.Start("127.0.0.1", {"--listen-mode", "mbap", "--gateway-path-down"}));
    r = Ctl({"read", "temps", "--port", Url("tcp", "127.0.0.1", pathDown.port)});
    EXPECT_EQ(r.exit, 5) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("exception 0a (the gateway has no path to the line)")))
        << r.err.toStdString();
}

// Over a device server that takes line settings, set baud follows the
// module there: read back at the new rate, and the old one finds nothing.
TEST(NetComPort, SetBaudIsFollowedAtTheFarSide) {
    NetSim server;
    ASSERT_TRUE(server.Start("127.0.0.1", {"--listen-mode", "rfc2217"}));
    const QString port = Url("rfc2217", "127.0.0.1", server.port);
    Outcome r = Ctl({"set", "baud", "19200", "--port", port});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("read_back\\s+19200")))) << r.out.toStdString();
    EXPECT_EQ(Ctl({"read", "id", "--baud", "19200", "--port", port}).exit, 0);
    EXPECT_EQ(Ctl({"read", "id", "--port", port}).exit, 4) << "the module no longer hears 9600";
}

// Detection tries the far line's rates through the server, as it tries a
// cable's, and finds the module where it runs.
TEST(NetComPort, DetectionFindsTheRateAtTheFarSide) {
    NetSim server;
    ASSERT_TRUE(server.Start("127.0.0.1", {"--listen-mode", "rfc2217", "--baud", "19200"}));
    const QString dir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kv27-console");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile ini(dir + QStringLiteral("/kv27-console.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Ports]\nCOM5=%1\n").arg(Url("rfc2217", "127.0.0.1", server.port)).toUtf8());
    ini.close();
    const Outcome r = Ctl({"detect", "--json"});
    QFile::remove(ini.fileName());
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("\"port\":\"COM5\""))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("\"baud\":19200"))) << r.out.toStdString();
}

// What cannot be reached did not open (exit 3, the reason said); an address
// that is none of the forms is refused before anything is tried (exit 2).
TEST(NetLine, FailuresAreSaidAsForAPort) {
    struct Case {
        const char* port;
        int exit;
        const char* said;
    };
    // Port 1 on loopback: nothing listens there.
    const Case cases[] = {
        {"rtu+tcp://127.0.0.1:1", 3, "did not open: connection refused"},
        {"tcp://[::1]:1", 3, "did not open: connection refused"},
        {"rfc2217://nosuchhost.invalid:2217", 3, "did not open: host unknown"},
        {"udp://127.0.0.1:502", 2, "unknown scheme 'udp'"},
        {"rtu+tcp://127.0.0.1", 2, "no port"},
        {"tcp://bad_host:502", 2, "bad host"},
    };
    for (const Case& c : cases) {
        const Outcome r = Ctl({"read", "temps", "--port", QLatin1String(c.port)});
        EXPECT_EQ(r.exit, c.exit) << c.port << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << c.port << ": " << r.err.toStdString();
    }
}

// A raw device server in front of a server that speaks telnet is no line
// the PC can set: that is said, not taken for a silent module.
TEST(NetLine, ADeviceServerThatTakesNoSettingsDidNotOpenForRfc2217) {
    NetSim raw;
    ASSERT_TRUE(raw.Start("127.0.0.1", {"--listen-mode", "raw"}));
    const Outcome r = Ctl({"read", "temps", "--port", Url("rfc2217", "127.0.0.1", raw.port)});
    EXPECT_EQ(r.exit, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("does not let the PC set its line"))) << r.err.toStdString();
}

}  // namespace
