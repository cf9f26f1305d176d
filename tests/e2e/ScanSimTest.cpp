// The station scan against the real kv27-sim program standing for three
// modules on one pseudo-terminal, with real timers and the real line library.
#include "console/ControlNames.h"
#include "LiveConsoleFixture.h"
#include "QtPrinters.h"
#include "scan/view/ScanWindow.h"
#include "scan/view/StationScanner.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// 247 windows of 27 ms at 9600 take under 7 s; the bound only guards a hang.
constexpr int kScanBoundMs = 30000;

using ScanSim = LiveConsoleFixture<>;

TEST_F(ScanSim, FindsAllThreeStationsAndTheChosenOneAnswersTheNextButton) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--address", "1,7,42"}));
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("9600")));

    ui().Button(names::cmdScan)->click();
    ASSERT_TRUE(w->Scanner().Running());
    ASSERT_TRUE(WaitFor([&] { return !w->Scanner().Running(); }, kScanBoundMs));
    scan::ScanWindow& view = *w->Scanner().Window();
    EXPECT_EQ(view.Status(), "扫描完成: 找到 3 个站点") << view.Status().toStdString();
    ASSERT_EQ(view.Rows(), 3);
    // With several stations on its line, the virtual module gives each the ID
    // 0x4B00 plus its address.
    const char* expected[][2] = {{"1", "19201"}, {"7", "19207"}, {"42", "19242"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(view.Cell(row, 0), expected[row][0]);
        EXPECT_EQ(view.Cell(row, 1), expected[row][1]);
        EXPECT_EQ(view.Cell(row, 3), "");
    }
    EXPECT_TRUE(w->Comm().PortOpen());

    view.ChooseRow(1);
    EXPECT_EQ(ui().Text(names::Slaveaddr)->text(), "7");
    ui().Button(names::Command29)->click();
    EXPECT_TRUE(WaitFor([&] { return ui().Text(names::random_ID)->text() == "19207"; }, kWaitMs))
        << ui().Text(names::random_ID)->text().toStdString();
    EXPECT_TRUE(w->MonitorText().endsWith("发送: \n07 03 00 21 00 01 D4 66\n接收: \n07 03 02 4B 07 47 76\n"))
        << w->MonitorText().right(200).toStdString();
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
