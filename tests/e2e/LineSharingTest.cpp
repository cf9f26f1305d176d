// Several users on one line, with the real window, the real line library and
// kv27-sim: a message box left open while the trend watches, the device lost
// while a scan holds the line, the trend window closed while it watches.
#include "EventLoop.h"
#include "LiveConsoleFixture.h"
#include "QtPrinters.h"
#include "console/ControlNames.h"
#include "scan/view/StationScanner.h"
#include "trend/TrendWatch.h"
#include "trend/view/TrendWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// How long the message box hook keeps its event loop running, standing in for a box the user
// leaves open.
constexpr int kBoxOpenMs = 3000;
// Scanning three stations can take a long time once the device is gone, so the scan gets a far
// longer limit than the default wait.
constexpr int kScanBoundMs = 30000;

class LineSharing : public LiveConsoleFixture<> {
protected:
    void Start(const std::vector<std::string>& simArgs) {
        ASSERT_NO_FATAL_FAILURE(StartSim(simArgs));
        ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("9600")));
        ui().Text(names::Slaveaddr)->setText("1");
    }
    // The window is looked up by object name on each call, so the result is null until cmdTrend
    // has created it.
    trend::TrendWindow* Trend() { return w->findChild<trend::TrendWindow*>(QStringLiteral("trendWindow")); }
    // Opens the trend window and starts watching, the polls shown in the monitor.
    void Watch() {
        ui().Button(names::cmdTrend)->click();
        ASSERT_NE(Trend(), nullptr);
        // The first checkbox in the trend window is ticked before the start button is clicked; the
        // enabled stop button then confirms that watching has begun.
        Trend()->findChild<QCheckBox*>()->setChecked(true);
        Trend()->findChild<QPushButton*>(QStringLiteral("cmdStartTrend"))->click();
        ASSERT_TRUE(Trend()->findChild<QPushButton*>(QStringLiteral("cmdStopTrend"))->isEnabled());
    }
    // Counts the send headers in the monitor; each poll or command adds one.
    int Sends() const { return static_cast<int>(w->MonitorText().count(QStringLiteral("发送: "))); }
};

TEST_F(LineSharing, AMessageBoxLeftOpenWhileWatchingPutsNothingFalseIntoTheLog) {
    Start({"--temps", "25.0,-20.0,12.3,0"});
    // The box stays open three seconds, its event loop running meanwhile.
    QStringList shown;
    platform::SetMessageBoxHook([&](const QString& text, platform::MsgIcon, const QString&) {
        shown << text;
        // Running the event loop inside the hook lets trend polls go on while the box is open.
        RunFor(kBoxOpenMs);
    });
    ASSERT_NO_FATAL_FAILURE(Watch());
    const trend::TrendWatch* watch = w->findChild<trend::TrendWatch*>();
    ASSERT_NE(watch, nullptr);
    // At least two samples are taken before the reset, so the log already holds good rows.
    ASSERT_TRUE(WaitFor([&] { return watch->Samples().Size() >= 2; }));
    // A restart opens the module's two-second window for a reset.
    ASSERT_TRUE(Exchange(names::Command38));
    ui().Button(names::Command25)->click();
    ASSERT_TRUE(WaitFor([&] { return shown.contains(QStringLiteral("复位成功")); }, 5000))
        << w->MonitorText().toStdString();
    // Gives the watch more polls after the box closes, so rows from during and after the box both
    // reach the log.
    RunFor(2500);
    const QString path = watch->LogPath();
    Trend()->findChild<QPushButton*>(QStringLiteral("cmdStopTrend"))->click();
    platform::SetMessageBoxHook({});

    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 6) << "polls went on while the box was open";
    for (int i = 1; i < lines.size(); ++i) {
        const QString values = lines[i].section(',', 1);
        // Each row must hold the module's four values or four empty fields, and nothing else is
        // accepted.
        EXPECT_TRUE(values == "25.0,-20.0,12.3,0.0" || values == ",,,")
            << "a value the module never sent: " << lines[i].toStdString();
    }
}

TEST_F(LineSharing, ADeviceLostDuringAScanLeavesThePanelClosed) {
    // Three stations give the scan enough work that it is still running when the device is
    // stopped.
    Start({"--address", "1,7,42"});
    ui().Button(names::cmdScan)->click();
    const scan::StationScanner* scanner = w->findChild<scan::StationScanner*>();
    ASSERT_TRUE(scanner->Running());
    RunFor(300);
    ASSERT_TRUE(scanner->Running());
    // Stopping the simulator while the scanner holds the line makes the device disappear from
    // under it.
    sim.Stop();
    ASSERT_TRUE(WaitFor([&] { return !scanner->Running(); }, kScanBoundMs));
    // Lets the panel handle the disconnect after the scan stops.
    RunFor(200);
    EXPECT_TRUE(w->MonitorText().contains("串口已断开: COM3")) << w->MonitorText().right(300).toStdString();
    EXPECT_TRUE(ui().Button(names::cmdOpenPort)->isEnabled()) << "the port is closed, and the panel says so";
    EXPECT_FALSE(ui().Button(names::cmdClosePort)->isEnabled());
    EXPECT_TRUE(ui().List(names::ComboPort)->isEnabled());
    EXPECT_TRUE(ui().Button(names::Command8)->isEnabled());
}

TEST_F(LineSharing, ClosingTheTrendWindowStopsTheWatch) {
    Start({"--temps", "25.0,-20.0,12.3,0"});
    ASSERT_NO_FATAL_FAILURE(Watch());
    ASSERT_TRUE(WaitFor([&] { return Sends() >= 2; }));
    // Closing the window, not clicking the stop button, must be enough to end the polling.
    Trend()->close();
    const int afterClose = Sends();
    RunFor(3000);
    EXPECT_EQ(Sends(), afterClose) << "no poll after the window closed";
    EXPECT_TRUE(w->MonitorText().contains("实时曲线: 曲线窗口已关闭, 监视已停止")) << w->MonitorText().toStdString();
    // A normal read still works afterwards, so nothing is left holding the line.
    ASSERT_TRUE(ReadsChannel1("25")) << "the buttons wait behind nothing";
}

}  // namespace
