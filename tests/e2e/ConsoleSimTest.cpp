// The real window, the real line library on a pseudo-terminal and the real
// kv27-sim program on its far side: what a technician sees.
#include "FakeSerialLibrary.h"
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "console/frmMain.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

constexpr int kCom = 3;
constexpr int kWaitMs = 5000;

class ConsoleSim : public ::testing::Test {
protected:
    // Starts the module, maps it to COM3 only, opens the window and the port at 9600.
    void Start(std::vector<std::string> simArgs) {
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, simArgs));
        lib = std::make_unique<QtSerialLibrary>(PortMap({{kCom, QString::fromStdString(sim.Device())}}, {}));
        w = std::make_unique<frmMain>(lib.get());
        ui().Text("Slaveaddr")->setText("1");
        ui().List("ComboPort")->setCurrentIndex(ui().List("ComboPort")->findText("COM3"));
        ui().List("Combt")->setCurrentIndex(5);
        ui().Button("cmdOpenPort")->click();
        ASSERT_TRUE(w->Comm().PortOpen());
    }
    void TearDown() override {
        w.reset();
        lib.reset();
        EXPECT_EQ(sim.Stop(), 0);
    }
    const console::Controls& ui() { return w->Ui(); }

    template <class Pred>
    bool WaitFor(Pred done, int ms = kWaitMs) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    // Clicks and waits until the reply has been echoed to the monitor.
    bool Exchange(const char* button) {
        const int before = w->MonitorText().count("接收");
        ui().Button(button)->click();
        return WaitFor([&] { return w->MonitorText().count("接收") > before; });
    }
    QString Text(const char* box) { return ui().Text(box)->text(); }

    SimProcess sim;
    MessageRecorder boxes;
    std::unique_ptr<QtSerialLibrary> lib;
    std::unique_ptr<frmMain> w;
};

TEST_F(ConsoleSim, ReadChannelOneShowsTheTemperatureAndEchoesBothFrames) {
    Start({"--temps", "25.0,-20.0,12.3,0"});
    ui().Button("Command23")->click();
    ASSERT_TRUE(Exchange("Command8"));
    EXPECT_EQ(Text("CH1"), "25");
    EXPECT_EQ(w->MonitorText(), " 发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 FA 38 07\n");
}

TEST_F(ConsoleSim, ReadAllTemperaturesAndOffsets) {
    Start({"--temps", "25.0,-20.0,12.3,0", "--error-channels", "4"});
    ASSERT_TRUE(Exchange("Command12"));
    EXPECT_EQ(Text("CH1"), "25");
    EXPECT_EQ(Text("CH2"), "-20");
    EXPECT_EQ(Text("CH3"), "12.3");
    EXPECT_EQ(Text("CH4"), "错误");
    ASSERT_TRUE(Exchange("Command22"));
    for (const char* j : {"just1", "just2", "just3", "just4"}) EXPECT_EQ(Text(j), "0") << j;
}

TEST_F(ConsoleSim, AnOffsetWrittenIsReadBackAndMovesTheTemperature) {
    Start({"--temps", "25.0,-20.0,12.3,0"});
    ui().Text("just2")->setText("-1.5");
    ASSERT_TRUE(Exchange("Command13"));
    ui().Text("just2")->setText("9");
    ASSERT_TRUE(Exchange("Command14"));
    EXPECT_EQ(Text("just2"), "-1.5");
    ASSERT_TRUE(Exchange("Command9"));
    EXPECT_EQ(Text("CH2"), "-21.5");

    const char* all[] = {"1", "-1", "0", "12.7"};
    for (int i = 0; i < 4; ++i) ui().Text(QString("just%1").arg(i + 1))->setText(all[i]);
    ASSERT_TRUE(Exchange("Command19"));
    ui().Button("Command24")->click();
    ASSERT_TRUE(Exchange("Command22"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(QString("just%1").arg(i + 1).toLatin1()), all[i]);
}

TEST_F(ConsoleSim, StationAddressWrittenThenReadAtTheNewAddress) {
    Start({"--id", "4660"});
    ASSERT_TRUE(Exchange("Command29"));
    EXPECT_EQ(Text("random_ID"), "4660");
    ui().Text("fhGPRSaddr")->setText("7");
    ASSERT_TRUE(Exchange("Command21"));
    ui().Text("Slaveaddr")->setText("7");
    ASSERT_TRUE(Exchange("Command20"));
    EXPECT_EQ(Text("fhGPRSaddr"), "7");
    ui().Text("Slaveaddr")->setText("1");
    ui().Button("Command8")->click();
    const int before = w->MonitorText().count("接收");
    // A reply comes within 200 + 300 ms of the module's last byte; wait well past that.
    EXPECT_FALSE(WaitFor([&] { return w->MonitorText().count("接收") > before; }, 1500)) << "station 1 is gone";
}

TEST_F(ConsoleSim, LineSettingReadsSelectTheirPositions) {
    Start({});
    ASSERT_TRUE(Exchange("Command7"));
    EXPECT_EQ(ui().List("bt")->currentText(), "9600");
    ASSERT_TRUE(Exchange("Command65"));
    EXPECT_EQ(ui().List("usart_stop")->currentText(), "1.0");
    ASSERT_TRUE(Exchange("Command55"));
    EXPECT_EQ(ui().List("usart_PS")->currentText(), "NONE");
    ui().List("usart_PS")->setCurrentIndex(2);
    ASSERT_TRUE(Exchange("Command60"));
    ASSERT_TRUE(Exchange("Command55"));
    EXPECT_EQ(ui().List("usart_PS")->currentText(), "EVEN");
}

TEST_F(ConsoleSim, ResetRightAfterPowerUpSucceedsAndRestartWorks) {
    Start({"--address", "9"});
    ui().Text("Slaveaddr")->setText("0");
    ASSERT_TRUE(Exchange("Command25"));  // the module started moments ago
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes[0].text, "复位成功");
    ui().Text("Slaveaddr")->setText("1");
    ASSERT_TRUE(Exchange("Command38"));
    EXPECT_TRUE(w->MonitorText().contains("接收: \n01 06 00 25 55 AA"));
    ASSERT_TRUE(Exchange("Command8")) << "answers at station 1 after the reset";
}

}  // namespace
