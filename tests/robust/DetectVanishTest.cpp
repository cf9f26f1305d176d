// The module goes away while auto-find has its port open: detection still runs
// to its end without a crash or a spinning loop, and once the module is back,
// a new detection finds it and a read works.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "EventCounter.h"
#include "LiveConsoleFixture.h"
#include "ProcessCost.h"
#include "QtPrinters.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// COM3 at every rate up to 115200 takes under four seconds of answer windows;
// the other COM numbers are not mapped and fail at once.
constexpr int kDetectionBoundMs = 20000;
constexpr int kWatchMs = 2000;
// The engine's own timers tick at most every 10 ms: a few hundred events in
// 2 s. A line that keeps signalling delivers tens of thousands.
constexpr long kWatchEventLimit = 4000;
constexpr double kWatchCpuLimitS = 0.6;

using DetectVanish = LiveConsoleFixture<>;

TEST_F(DetectVanish, TheModuleGoesDuringDetectionAndIsFoundWhenBack) {
    const std::string link = Link().toStdString();
    ASSERT_TRUE(sim.Start(KV27_SIM_PATH, {"--baud", "115200", "--link", link}));
    MakeWindow(Link());
    TestConsole& w = *this->w;
    const auto& ui = w.Ui();
    QPushButton* autoFind = ui.Button(names::Command1);

    autoFind->click();
    // Gone while COM3 is being tried at a low rate, its port open.
    ASSERT_TRUE(
        WaitUntil([&] { return w.MonitorText().contains("开始检测: COM-3, 波特率 = 1200"); }, kDetectionBoundMs));
    ASSERT_EQ(sim.Stop(), 0);

    EventCounter events;
    const double cpu0 = ThreadCpuSeconds();
    RunFor(kWatchMs);
    EXPECT_LT(ThreadCpuSeconds() - cpu0, kWatchCpuLimitS);
    EXPECT_LT(events.count(), kWatchEventLimit);
    ASSERT_TRUE(WaitUntil([&] { return autoFind->isEnabled(); }, kDetectionBoundMs)) << w.MonitorText().toStdString();
    EXPECT_FALSE(w.MonitorText().contains("通讯正常"));
    EXPECT_FALSE(w.Comm().PortOpen());

    SimProcess back;
    ASSERT_TRUE(back.Start(KV27_SIM_PATH, {"--baud", "115200", "--link", link}));
    autoFind->click();
    ASSERT_TRUE(WaitUntil([&] { return autoFind->isEnabled(); }, kDetectionBoundMs)) << w.MonitorText().toStdString();
    EXPECT_EQ(w.MonitorText().count("通讯正常"), 1);
    EXPECT_EQ(ui.List(names::ComboPort)->currentText(), "COM3");
    EXPECT_EQ(ui.List(names::Combt)->currentText(), "115200");

    ui.Button(names::cmdOpenPort)->click();
    ASSERT_TRUE(w.Comm().PortOpen());
    ui.Text(names::Slaveaddr)->setText("1");
    EXPECT_TRUE(ReadsChannel1("25"));
    EXPECT_TRUE(boxes.boxes.empty());
    ui.Button(names::cmdClosePort)->click();
    EXPECT_EQ(back.Stop(), 0);
}

}  // namespace
