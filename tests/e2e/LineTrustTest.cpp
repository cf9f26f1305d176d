// The console on lines that are not quiet and plain: an RS-485 adapter that
// echoes every byte it sends, one with no module behind it, and a module at
// 56000 bit/s. The real window, the real line library and kv27-sim.
#include "console/ControlNames.h"
#include "LiveConsoleFixture.h"
#include "QtPrinters.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// COM3 at eleven rates, the other fifteen ports once each, with room to spare.
constexpr int kDetectionMs = 30000;

class LineTrust : public LiveConsoleFixture<> {
protected:
    void Start(const std::vector<std::string>& simArgs) {
        ASSERT_NO_FATAL_FAILURE(StartSim(simArgs));
        ui().Text(names::Slaveaddr)->setText("1");
        ui().List(names::ComboPort)->setCurrentIndex(ui().List(names::ComboPort)->findText("COM3"));
    }
    bool Detect() {
        ui().Button(names::Command1)->click();
        return WaitFor([&] { return w->MonitorText().contains("检测完成!"); }, kDetectionMs);
    }
};

TEST_F(LineTrust, ThroughAnEchoingAdapterAReadDecodesAndTheEchoIsNoReply) {
    Start({"--echo", "--temps", "25.0,-20.0,12.3,0"});
    Open("9600");
    ui().Button(names::Command23)->click();
    ASSERT_TRUE(Exchange(names::Command8));
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25");
    ASSERT_TRUE(Exchange(names::Command12));
    EXPECT_EQ(ui().Text(names::CH2)->text(), "-20");
    EXPECT_EQ(ui().Text(names::CH3)->text(), "12.3");
    EXPECT_FALSE(w->MonitorText().contains("接收: \n01 03 00 28")) << "our own request is not shown as received";
}

TEST_F(LineTrust, DetectionOverAnAdapterWithNoModuleFindsNothingAndSaysSo) {
    Start({"--echo", "--no-reply"});
    ASSERT_TRUE(Detect());
    const QString text = w->MonitorText();
    EXPECT_FALSE(text.contains("收到")) << text.toStdString();
    EXPECT_FALSE(text.contains("通讯正常"));
    EXPECT_EQ(text.count(QStringLiteral("完成检测: COM-3,")), 11) << "every rate tried on COM3";
    EXPECT_TRUE(text.endsWith("检测完成!\n"));
    EXPECT_TRUE(ui().Button(names::Command1)->isEnabled());
    EXPECT_TRUE(ui().Button(names::cmdOpenPort)->isEnabled());
}

TEST_F(LineTrust, DetectionThroughAnEchoingAdapterFindsTheModule) {
    Start({"--echo", "--baud", "19200"});
    ASSERT_TRUE(Detect());
    EXPECT_TRUE(w->MonitorText().contains("完成检测: COM-3, 波特率 = 19200, 通讯正常"))
        << w->MonitorText().toStdString();
    EXPECT_EQ(ui().List(names::Combt)->currentText(), "19200");
}

TEST_F(LineTrust, FiftySixThousandOpensIsDetectedAndIsWritten) {
    Start({"--baud", "56000", "--temps", "25.0,-20.0,12.3,0"});
    ASSERT_TRUE(Detect());
    EXPECT_TRUE(w->MonitorText().contains("完成检测: COM-3, 波特率 = 56000, 通讯正常"))
        << w->MonitorText().toStdString();
    ASSERT_EQ(ui().List(names::Combt)->currentText(), "56000");

    ui().Button(names::cmdOpenPort)->click();
    ASSERT_TRUE(w->Comm().PortOpen()) << w->MonitorText().toStdString();
    ASSERT_TRUE(Exchange(names::Command8));
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25");
    ASSERT_TRUE(Exchange(names::Command7));
    EXPECT_EQ(ui().List(names::bt)->currentText(), "56000");
    // Writing 56000 is answered by the module's echo of that write.
    ui().List(names::bt)->setCurrentIndex(9);
    ASSERT_TRUE(Exchange(names::Command6));
    EXPECT_TRUE(w->MonitorText().endsWith("接收: \n01 06 00 03 00 09 B9 CC\n")) << w->MonitorText().toStdString();
}

}  // namespace
