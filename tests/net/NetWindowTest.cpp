// The window over network lines: listed by address without connecting,
// opened and read as a serial port is, and a connection that drops closes
// the panel and stops a watch as an unplugged adapter does.
#include "EventLoop.h"
#include "MessageRecorder.h"
#include "NetSim.h"
#include "PortPanel.h"
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "net/NetworkLibrary.h"
#include "serial/QtSerialLibrary.h"
#include "trend/TrendWatch.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

constexpr int kWaitMs = 5000;
constexpr int kNet = 3;     // the module behind a raw device server
constexpr int kNobody = 4;  // nothing listens there
constexpr int kBad = 5;     // no network line address
constexpr int kSerial = 6;  // a device path, for contrast

QString RawUrl(std::uint16_t port) { return QStringLiteral("rtu+tcp://127.0.0.1:%1").arg(port); }

TEST(NetWindow, ListedByAddressOpenedAndReadThenLostAsAnUnpluggedAdapter) {
    NetSim sim;
    ASSERT_TRUE(sim.Start("127.0.0.1", {"--listen-mode", "raw", "--temps", "25.0,-20.0,12.3,0"}));
    serial::QtSerialLibrary serialLib(serial::PortMap({{kNet, RawUrl(sim.port)},
                                                       {kNobody, QStringLiteral("rtu+tcp://127.0.0.1:1")},
                                                       {kBad, QStringLiteral("tcp://bad_host:502")},
                                                       {kSerial, QString::fromStdString(sim.process.Device())}},
                                                      {}));
    net::NetworkLibrary lib(serialLib);
    MessageRecorder boxes;
    TestConsole w(&lib);
    const auto& ui = w.Ui();

    // Both network lines are listed with their addresses, neither connected
    // to (nothing listens on the second); the bad one is named with why.
    QComboBox* list = ui.List(names::ComboPort);
    EXPECT_EQ(list->itemText(list->findData(kNet)), QStringLiteral("COM3  ") + RawUrl(sim.port));
    EXPECT_EQ(list->itemText(list->findData(kNobody)), QStringLiteral("COM4  rtu+tcp://127.0.0.1:1"));
    EXPECT_EQ(list->itemText(list->findData(kSerial)), QStringLiteral("COM6"));
    EXPECT_LT(list->findData(kBad), 0);
    EXPECT_TRUE(w.MonitorText().contains(
        QStringLiteral("COM5 无法使用: tcp://bad_host:502 不是网络线路地址 (rtu+tcp://, tcp:// 或 rfc2217://)")))
        << w.MonitorText().toStdString();

    EXPECT_FALSE(OpenPort(w, kNobody, QStringLiteral("9600")));
    EXPECT_TRUE(w.MonitorText().contains(QStringLiteral("打开失败: COM4, 连接被拒绝 (rtu+tcp://127.0.0.1:1)")))
        << w.MonitorText().toStdString();

    ui.Text(names::Slaveaddr)->setText(QStringLiteral("1"));
    ASSERT_TRUE(OpenPort(w, kNet, QStringLiteral("9600"))) << w.MonitorText().toStdString();
    ui.Button(names::Command8)->click();
    EXPECT_TRUE(WaitUntil([&] { return ui.Text(names::CH1)->text() == QStringLiteral("25"); }, kWaitMs))
        << "CH1 shows '" << ui.Text(names::CH1)->text().toStdString() << "'";

    // The device server goes: the loss is said once and the panel closes.
    ASSERT_EQ(sim.process.Stop(), 0);
    ui.Button(names::Command8)->click();
    EXPECT_TRUE(WaitUntil([&] { return !w.Comm().PortOpen(); }, kWaitMs));
    RunFor(500);
    EXPECT_EQ(w.MonitorText().count(QStringLiteral("串口已断开: COM3")), 1) << w.MonitorText().toStdString();
    EXPECT_TRUE(ui.Button(names::cmdOpenPort)->isEnabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(NetWindow, AWatchStopsWhenItsConnectionDrops) {
    NetSim sim;
    ASSERT_TRUE(
        sim.Start("127.0.0.1", {"--listen-mode", "mbap", "--gateway-timeout", "300", "--temps", "25.0,-20.0,12.3,0"}));
    serial::QtSerialLibrary serialLib(
        serial::PortMap({{kNet, QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port)}}, {}));
    net::NetworkLibrary lib(serialLib);
    line::Line link(lib);
    ASSERT_EQ(link.Open(kNet, 9600, 0, 0), serial::cComm::Opened);
    trend::TrendWatch watch(link);
    int stopped = 0;
    QObject::connect(&watch, &trend::TrendWatch::Stopped, [&stopped](const QString&) { ++stopped; });
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(watch.Start({1, 100, dir.path(), false}, error)) << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return watch.Samples().Size() >= 2; }, kWaitMs));
    EXPECT_EQ(watch.Samples().Values(1)[0], 25.0);

    ASSERT_EQ(sim.process.Stop(), 0);
    ASSERT_TRUE(WaitUntil([&] { return stopped > 0; }, kWaitMs));
    EXPECT_FALSE(link.PortOpen());
    const std::size_t kept = watch.Samples().Size();
    RunFor(500);
    EXPECT_EQ(watch.Samples().Size(), kept) << "no poll after the loss";
}

}  // namespace
