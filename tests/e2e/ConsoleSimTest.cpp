// The real window, the real line library on a pseudo-terminal and the real
// kv27-sim program on its far side: what a technician sees.
#include "console/ControlNames.h"
#include "LiveConsoleFixture.h"
#include "QtPrinters.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

class ConsoleSim : public LiveConsoleFixture<> {
protected:
    // Starts the module, maps it to COM3 only, opens the window and the port at 9600.
    void Start(const std::vector<std::string>& simArgs) {
        // StartSim asserts internally, and a fatal failure inside a helper only returns from that
        // helper, so this assertion stops the test as well.
        ASSERT_NO_FATAL_FAILURE(StartSim(simArgs));
        ui().Text(names::Slaveaddr)->setText("1");
        // Opens the port at 9600 so that each test begins with a working line to station 1.
        Open(QStringLiteral("9600"));
    }
    QString Text(const char* box) { return ui().Text(box)->text(); }
};

TEST_F(ConsoleSim, ReadChannelOneShowsTheTemperatureAndEchoesBothFrames) {
    Start({"--temps", "25.0,-20.0,12.3,0"});
    ui().Button(names::Command23)->click();
    ASSERT_TRUE(Exchange(names::Command8));
    // The module sends 25.0, and the box shows it without trailing zeros.
    EXPECT_EQ(Text(names::CH1), "25");
    EXPECT_EQ(w->MonitorText(), " 发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 FA 38 07\n");
}

TEST_F(ConsoleSim, ReadAllTemperaturesAndOffsets) {
    Start({"--temps", "25.0,-20.0,12.3,0", "--error-channels", "4"});
    ASSERT_TRUE(Exchange(names::Command12));
    EXPECT_EQ(Text(names::CH1), "25");
    EXPECT_EQ(Text(names::CH2), "-20");
    EXPECT_EQ(Text(names::CH3), "12.3");
    // Channel 4 is set up as an error channel in the module, so its box shows the error text
    // instead of a number.
    EXPECT_EQ(Text(names::CH4), "错误");
    ASSERT_TRUE(Exchange(names::Command22));
    // No offset was ever written, so each offset reads back as zero.
    for (const char* j : {names::just1, names::just2, names::just3, names::just4}) EXPECT_EQ(Text(j), "0") << j;
}

TEST_F(ConsoleSim, AnOffsetWrittenIsReadBackAndMovesTheTemperature) {
    Start({"--temps", "25.0,-20.0,12.3,0"});
    ui().Text(names::just2)->setText("-1.5");
    ASSERT_TRUE(Exchange(names::Command13));
    // The box is overwritten before the read, so the expected value can only come from the module.
    ui().Text(names::just2)->setText("9");
    ASSERT_TRUE(Exchange(names::Command14));
    EXPECT_EQ(Text(names::just2), "-1.5");
    ASSERT_TRUE(Exchange(names::Command9));
    // The temperature moves by the offset: -20.0 plus -1.5 gives -21.5.
    EXPECT_EQ(Text(names::CH2), "-21.5");

    const char* all[] = {"1", "-1", "0", "12.7"};
    for (int i = 0; i < 4; ++i) ui().Text(QString("just%1").arg(i + 1))->setText(all[i]);
    ASSERT_TRUE(Exchange(names::Command19));
    ui().Button(names::Command24)->click();
    ASSERT_TRUE(Exchange(names::Command22));
    // Text takes a const char*, so the built name is converted with toLatin1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(QString("just%1").arg(i + 1).toLatin1()), all[i]);
}

TEST_F(ConsoleSim, StationAddressWrittenThenReadAtTheNewAddress) {
    // The module starts with identifier 4660, which Command29 must read back unchanged.
    Start({"--id", "4660"});
    ASSERT_TRUE(Exchange(names::Command29));
    EXPECT_EQ(Text(names::random_ID), "4660");
    ui().Text(names::fhGPRSaddr)->setText("7");
    // The new station address is written while the module still answers at station 1; Slaveaddr is
    // switched to 7 only for the read-back.
    ASSERT_TRUE(Exchange(names::Command21));
    ui().Text(names::Slaveaddr)->setText("7");
    ASSERT_TRUE(Exchange(names::Command20));
    EXPECT_EQ(Text(names::fhGPRSaddr), "7");
    ui().Text(names::Slaveaddr)->setText("1");
    ui().Button(names::Command8)->click();
    // Only replies that arrive after this point are counted, so earlier replies in the monitor do
    // not mask the check.
    const int before = w->MonitorText().count("接收");
    // A reply comes within 200 + 300 ms of the module's last byte; wait well past that.
    EXPECT_FALSE(WaitFor([&] { return w->MonitorText().count("接收") > before; }, 1500)) << "station 1 is gone";
}

TEST_F(ConsoleSim, LineSettingReadsSelectTheirPositions) {
    Start({});
    ASSERT_TRUE(Exchange(names::Command7));
    EXPECT_EQ(ui().List(names::bt)->currentText(), "9600");
    ASSERT_TRUE(Exchange(names::Command65));
    EXPECT_EQ(ui().List(names::usart_stop)->currentText(), "1.0");
    ASSERT_TRUE(Exchange(names::Command55));
    EXPECT_EQ(ui().List(names::usart_PS)->currentText(), "NONE");
    // The selection is changed locally first; the later read must produce EVEN, and so proves that
    // the write reached the module.
    ui().List(names::usart_PS)->setCurrentIndex(2);
    ASSERT_TRUE(Exchange(names::Command60));
    ASSERT_TRUE(Exchange(names::Command55));
    EXPECT_EQ(ui().List(names::usart_PS)->currentText(), "EVEN");
}

TEST_F(ConsoleSim, ResetRightAfterPowerUpSucceedsAndRestartWorks) {
    Start({"--address", "9"});
    // Station 0 is used for the reset, even though the module was started at address 9.
    ui().Text(names::Slaveaddr)->setText("0");
    ASSERT_TRUE(Exchange(names::Command25));  // the module started moments ago
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
    // The first message box shown after the reset must report success.
    EXPECT_EQ(boxes.boxes[0].text, "复位成功");
    ui().Text(names::Slaveaddr)->setText("1");
    ASSERT_TRUE(Exchange(names::Command38));
    // The restart's reply is checked in the monitor as received bytes.
    EXPECT_TRUE(w->MonitorText().contains("接收: \n01 06 00 25 55 AA"));
    ASSERT_TRUE(Exchange(names::Command8)) << "answers at station 1 after the reset";
}

}  // namespace
