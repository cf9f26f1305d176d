// Auto-find against the real kv27-sim program on a pseudo-terminal, with real
// timers: the window finds the module's port and rate, and the user can then
// open the port and read a channel.
#include "console/ControlNames.h"
#include "LiveConsoleFixture.h"
#include "QtPrinters.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// Every try up to 115200 on COM3 takes under four seconds of answer windows;
// the other COM numbers are not mapped and fail at once.
constexpr int kDetectionBoundMs = 20000;

using DetectSim = LiveConsoleFixture<::testing::TestWithParam<int>>;

TEST_P(DetectSim, FindsTheModuleThenChannelOneReads) {
    const QString rate = QString::number(GetParam());
    ASSERT_NO_FATAL_FAILURE(StartSim({"--baud", rate.toStdString(), "--temps", "21.5,0,0,0"}));
    ui().List(names::Combt)->setCurrentIndex(0);

    QPushButton* autoFind = ui().Button(names::Command1);
    autoFind->click();
    ASSERT_FALSE(autoFind->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return autoFind->isEnabled(); }, kDetectionBoundMs)) << w->MonitorText().toStdString();

    const QString text = w->MonitorText();
    // The module answers the broadcast probe from its own station with an
    // exception (register 0 is not readable): any answer counts.
    EXPECT_TRUE(text.contains(QStringLiteral("开始检测: COM-3, 波特率 = %1\n收到: \n    01 83 02 C0 F1\n"
                                             "完成检测: COM-3, 波特率 = %1, 通讯正常\n检测完成!\n")
                                  .arg(rate)))
        << text.toStdString();
    EXPECT_EQ(text.count("通讯正常"), 1);
    EXPECT_EQ(ui().List(names::ComboPort)->currentText(), "COM3");
    EXPECT_EQ(ui().List(names::Combt)->currentText(), rate);
    EXPECT_FALSE(w->Comm().PortOpen());

    ui().Button(names::cmdOpenPort)->click();
    ASSERT_TRUE(w->Comm().PortOpen());
    ui().Text(names::Slaveaddr)->setText("1");
    ui().Button(names::Command8)->click();
    EXPECT_TRUE(WaitFor([&] { return ui().Text(names::CH1)->text() == "21.5"; }, kWaitMs))
        << ui().Text(names::CH1)->text().toStdString();
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rates, DetectSim, ::testing::Values(115200, 2400),
                         [](const auto& info) { return "b" + std::to_string(info.param); });

}  // namespace
