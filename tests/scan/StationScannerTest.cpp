// The station scan behind the main window's button, on the scripted line
// library under the manual clock: the real window, line, lease and engine,
// with modules that answer when the test says.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "console/Layout.h"
#include "console/frmMain.h"
#include "line/Exchange.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "scan/view/ScanWindow.h"
#include "scan/view/StationScanner.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "scan/StationScan.h"
#include "serial/cComm.h"
#include "trend/view/TrendWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace names = console::names;

using platform::ManualTime;

namespace {

constexpr int kCom = 1;
// 247 windows of 27 ms each, plus a 1000 ms margin for the three replies.
constexpr int kFullScanMs = 247 * 27 + 1000;

// Modules on the scripted line: a request to one of them is answered at once.
class ModulesOnLine : public FakeSerialLibrary {
public:
    std::map<int, Bytes> replies;  // by station
    int sio_write(int port, const char* buf, int len) override {
        const int n = FakeSerialLibrary::sio_write(port, buf, len);
        if (n > 0)
            if (auto it = replies.find(static_cast<std::uint8_t>(buf[0])); it != replies.end()) Push(port, it->second);
        return n;
    }
};

class Scanner : public ::testing::Test {
public:
    void SetUp() override {
        ManualTime::enable(1000);
        // The library lives on across SetUp calls, so its ports, its vanished ports and the
        // held-state log are cleared for the loop that rebuilds the fixture.
        lib.ports.clear();
        lib.gone.clear();
        running.clear();
        // Stations 3 and 9 both report ID 9, so both rows are flagged as repeated; station 20
        // answers with an exception.
        lib.replies[3] = Hex("03 03 02 00 09 01 82");  // ID 9
        lib.replies[9] = Hex("09 03 02 00 09 99 83");  // ID 9 as well
        lib.replies[20] = Hex("14 83 02 D1 35");       // refuses the read
        w = std::make_unique<TestConsole>(&lib);
        // Records each change of the exchange's held state: true when a scan starts, false when it
        // ends.
        QObject::connect(&w->Exchange(), &line::Exchange::HeldChanged, [this](bool on) { running.push_back(on); });
    }
    void TearDown() override {
        // The console is destroyed while the manual clock is still on.
        w.reset();
        ManualTime::disable();
    }
    // An ASSERT in this helper leaves only the helper; the calling test goes on.
    void OpenPort() {
        ui().List(names::ComboPort)->setCurrentIndex(0);
        ui().List(names::Combt)->setCurrentIndex(5);
        ui().Button(names::cmdOpenPort)->click();
        ASSERT_TRUE(w->Comm().PortOpen());
    }
    const console::Controls& ui() { return w->Ui(); }
    scan::ScanWindow& view() { return *w->Scanner().Window(); }

    ModulesOnLine lib;
    MessageRecorder boxes;
    std::unique_ptr<TestConsole> w;
    std::vector<bool> running;
};

TEST_F(Scanner, TheButtonIsHiddenAndKeepsItsCaptionForTheToolsMenu) {
    EXPECT_EQ(ui().Button(names::cmdScan)->text(), "站点扫描");
    EXPECT_TRUE(ui().Button(names::cmdScan)->isHidden()) << "reached through 工具 and Ctrl+Shift+F";
}

TEST_F(Scanner, AClosedPortIsRefusedWithTheUsualMessage) {
    ui().Button(names::cmdScan)->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "串口未打开!");
    EXPECT_EQ(w->Scanner().Window(), nullptr);
    EXPECT_TRUE(running.empty());
}

TEST_F(Scanner, FindsTheStationsHoldsTheLineAndHandsAChosenAddressToTheWindow) {
    OpenPort();
    ui().Button(names::cmdScan)->click();
    ASSERT_TRUE(w->Scanner().Running());
    EXPECT_EQ(running, std::vector<bool>{true});
    EXPECT_TRUE(w->Exchange().Held());
    EXPECT_FALSE(w->PollTimer().enabled()) << "the 50 ms poll stands still while the scan reads";
    EXPECT_TRUE(view().isVisible());
    // Ten windows in, station 11 is current, and "站 1" matches it as a prefix; 247 * 27 - 270 =
    // 6399 ms remain, shown as 6.x seconds.
    ManualTime::advance(10 * 27);
    EXPECT_TRUE(view().Status().contains("正在扫描: 站 1")) << view().Status().toStdString();
    EXPECT_TRUE(view().Status().contains("剩余时间: 6.")) << view().Status().toStdString();

    ManualTime::advance(kFullScanMs);
    ASSERT_FALSE(w->Scanner().Running());
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_FALSE(w->Exchange().Held());
    EXPECT_TRUE(w->PollTimer().enabled());
    // Rows come in address order: 3, 9, 20.
    EXPECT_EQ(view().Status(), "扫描完成: 找到 3 个站点");
    ASSERT_EQ(view().Rows(), 3);
    EXPECT_EQ(view().Cell(0, 0), "3");
    EXPECT_EQ(view().Cell(0, 1), "9");
    EXPECT_EQ(view().Cell(0, 3), "ID重复");
    EXPECT_EQ(view().Cell(1, 3), "ID重复");
    EXPECT_EQ(view().Cell(2, 0), "20");
    EXPECT_EQ(view().Cell(2, 3), "异常回复(代码02)");

    const QString monitor = w->MonitorText();
    // Every one of the 247 requests is shown, but only the three stations that answer add a
    // receive entry.
    EXPECT_EQ(monitor.count("发送: \n"), 247);
    EXPECT_TRUE(monitor.contains("发送: \n03 03 00 21 00 01 D5 E2\n接收: \n03 03 02 00 09 01 82\n"))
        << monitor.toStdString();
    EXPECT_EQ(monitor.count("接收: \n"), 3);

    // Row 1 is station 9, which lands in the address field.
    view().ChooseRow(1);
    EXPECT_EQ(ui().Text(names::Slaveaddr)->text(), "9");
}

TEST_F(Scanner, StationsFoundGoToTheTrendWithTheButtonOrTheListsMenu) {
    OpenPort();
    ui().Button(names::cmdScan)->click();
    ManualTime::advance(kFullScanMs);
    ASSERT_EQ(view().Rows(), 3);
    auto* add = view().findChild<QPushButton*>("cmdAddToTrend");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "加入实时曲线");
    EXPECT_FALSE(add->isEnabled()) << "nothing chosen yet";
    auto* list = view().findChild<QWidget*>("lstStations");
    ASSERT_EQ(list->actions().size(), 1);
    EXPECT_EQ(list->actions()[0]->text(), "加入实时曲线");

    // Rows 2 and 0 are stations 20 and 3; the trend lists them in address order.
    view().AddRowsToTrend({2, 0});
    auto* trend = w->findChild<trend::TrendWindow*>("trendWindow");
    ASSERT_NE(trend, nullptr) << "the trend window opens";
    EXPECT_TRUE(trend->isVisible());
    EXPECT_EQ(trend->StationsText(), "3,20");
    EXPECT_TRUE(add->isEnabled());
    view().AddRowsToTrend({1});
    EXPECT_EQ(trend->StationsText(), "3,9,20") << "added to those there";
    // The menu entry adds the selected rows, which the trend already has, so nothing is listed
    // twice.
    list->actions()[0]->trigger();
    EXPECT_EQ(trend->StationsText(), "3,9,20") << "the menu entry adds the rows selected, once";
}

TEST_F(Scanner, WaitsForTheRequestInFlightAndLeavesItsLateReplyToIt) {
    OpenPort();
    ui().Text(names::Slaveaddr)->setText("1");
    ui().Button(names::Command8)->click();  // station 1 is slow, and not in the scan's list
    // Station 1 has no scripted reply, so this read stays in flight until the test pushes one.
    ASSERT_EQ(lib.Written(kCom).size(), 1u);
    ui().Button(names::cmdScan)->click();
    EXPECT_EQ(running, std::vector<bool>{true}) << "held at once: the buttons are still";
    EXPECT_FALSE(ui().Button(names::Command8)->isEnabled());
    // The scan holds the line at once but writes nothing while the read in flight waits for its
    // answer.
    ManualTime::advance(400);
    EXPECT_EQ(lib.Written(kCom).size(), 1u) << "the scan waits for the read's answer";
    // The read's answer, carrying 0x00FA, which the panel is expected to show as 25.
    lib.Push(kCom, Hex("01 03 02 00 FA 38 07"));
    ManualTime::advance(kFullScanMs);
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25") << "the read's own answer, decoded as such";
    ASSERT_FALSE(w->Scanner().Running());
    ASSERT_EQ(view().Rows(), 3);
    EXPECT_EQ(view().Cell(0, 0), "3") << "the late reply is no station of the scan's";
    EXPECT_EQ(lib.Written(kCom)[1], Hex("01 03 00 21 00 01 D4 00")) << "the scan began after the answer";
}

TEST_F(Scanner, TheMonitorCanShowOnlyTheStationsFound) {
    OpenPort();
    ui().Button(names::cmdScan)->click();
    // Checking the scan window's box limits the monitor to the exchanges of stations that
    // answered: three requests, not 247.
    view().findChild<QCheckBox*>()->setChecked(true);
    ui().Button(names::Command23)->click();  // the first request went out before the choice
    ManualTime::advance(kFullScanMs);
    EXPECT_EQ(w->MonitorText().count("发送: \n"), 3);
    EXPECT_TRUE(w->MonitorText().contains("发送: \n14 03 00 21 00 01 D6 C5\n接收: \n14 83 02 D1 35\n"))
        << w->MonitorText().toStdString();
}

TEST_F(Scanner, ALineHeldByAnotherWindowIsSaidInsteadOfScanningNothing) {
    OpenPort();
    // A lease named 校准 holds the line, so the scan window opens and names the holder instead of
    // starting.
    std::unique_ptr<line::Lease> calibration = w->Line().Borrow(QStringLiteral("校准"));
    ASSERT_TRUE(calibration);
    ui().Button(names::cmdScan)->click();
    ASSERT_TRUE(w->Scanner().Window());
    EXPECT_FALSE(w->Scanner().Running());
    EXPECT_EQ(view().Status(), "校准正在使用线路, 请稍后再试");
    ManualTime::advance(1000);
    EXPECT_TRUE(lib.Written(kCom).empty()) << "nothing went out for the scan";
    // Once that lease is given back, the same button starts the scan.
    calibration.reset();
    ui().Button(names::cmdScan)->click();
    EXPECT_TRUE(w->Scanner().Running()) << "the line given back, the scan runs";
}

TEST_F(Scanner, StopClosingEitherWindowOrLosingThePortEndsTheScanAndGivesTheLineBack) {
    struct Case {
        const char* what;
        std::function<void(Scanner&)> act;
        const char* status;
    };
    const Case cases[] = {
        {"stop", [](Scanner& t) { t.view().findChild<QPushButton*>("cmdStopScan")->click(); }, "扫描已停止"},
        {"scan window closed", [](Scanner& t) { t.view().close(); }, "扫描已停止"},
        {"device gone", [](Scanner& t) { t.lib.gone.insert(kCom); }, "串口已断开, 扫描中止"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds the console and resets the library from scratch within this one test.
        TearDown();
        SetUp();
        OpenPort();
        ui().Button(names::cmdScan)->click();
        // Five windows into the scan, then the act, then one more millisecond for it to take
        // effect.
        ManualTime::advance(5 * 27);
        c.act(*this);
        ManualTime::advance(1);
        EXPECT_FALSE(w->Scanner().Running());
        EXPECT_FALSE(w->Exchange().Held());
        EXPECT_EQ(running, (std::vector<bool>{true, false}));
        EXPECT_EQ(view().Status(), c.status);
        // The panel tells the truth: open as before, or closed once the device went.
        const bool open = w->Comm().PortOpen();
        // Only the lost device leaves the port closed; the panel's buttons and port list follow
        // that state.
        EXPECT_EQ(open, std::string(c.what) != "device gone");
        EXPECT_EQ(ui().Button(names::cmdOpenPort)->isEnabled(), !open);
        EXPECT_EQ(ui().Button(names::cmdClosePort)->isEnabled(), open);
        EXPECT_EQ(ui().List(names::ComboPort)->isEnabled(), !open);
        EXPECT_TRUE(ui().Button(names::Command8)->isEnabled());
        const std::size_t written = lib.Written(kCom).size();
        ManualTime::advance(1000);
        // Nothing goes out in the second after the scan ends.
        EXPECT_EQ(lib.Written(kCom).size(), written);
    }
    // The last case lost the port: scanning again from the scan window says so.
    view().findChild<QPushButton*>("cmdStartScan")->click();
    // Boxes are never cleared, so a single box means none of the three cases showed a message.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "串口未打开!");
    EXPECT_FALSE(w->Scanner().Running());
}

TEST_F(Scanner, ClosingTheMainWindowMidScanStopsIt) {
    OpenPort();
    ui().Button(names::cmdScan)->click();
    ManualTime::advance(100);
    // Closing the main window stops the scan and hides its window.
    w->close();
    EXPECT_FALSE(w->Scanner().Running());
    EXPECT_FALSE(view().isVisible());
    w.reset();
    // The clock is advanced after the console is destroyed, so anything still scheduled would run
    // then.
    ManualTime::advance(1000);
}

}  // namespace
